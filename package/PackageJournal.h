#pragma once
// The file work under the package store: positioned reads and writes, the advisory lock that
// keeps two writers apart, and the undo journal that lets the store change a package in place
// and still survive a crash at any moment.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

// Counts system calls made on packages (see PackageSystemCalls).
void CountPackageCalls(int calls = 1);

// Reads count bytes at offset, fewer only at the end of the file.
int64_t ReadAt(int fd, int64_t offset, void* buffer, int64_t count);
void WriteAt(int fd, int64_t offset, const void* buffer, int64_t count);
// Copies the bytes [from, to) of source to target at offset at, in bounded pieces. Within
// one file the target must lie before the source (the store only moves records down).
void CopyBytes(int source, int64_t from, int64_t to, int target, int64_t at);
void SyncFile(int fd);
// Makes a folder's changes (a file created, renamed or removed) durable.
void SyncFolder(const std::string& folder);

// How long a writer waits for another program's write to the same package.
constexpr int PackageLockSeconds = 30;

// Called while a lock is waited for, about ten times a second, with the seconds waited so far;
// returning false stops waiting.
using TLockWait = std::function<bool(double seconds)>;

// Takes flock(op) on fd; raises EStreamError naming the package when another program holds it
// longer than PackageLockSeconds, or, where wait is given, once wait returns false. Where the
// file system keeps no locks, a shared lock is done without.
void LockPackage(int fd, int op, const std::string& path, const TLockWait& wait = {});

// The undo journal of the package file open as fd whose folder is folder: named after the
// file's inode, so that every name of the package, hard links included, finds the same one.
std::string JournalPathFor(const std::string& folder, int fd);

// Before the store changes a package in place from offset Start on, it saves the bytes from
// Start to the end of the file in the journal and makes them durable; the journal is removed
// once the changed package is durable. A journal found later belongs to a writer that died:
// when complete it is copied back (the package returns to its old content), otherwise the
// package was never touched and the journal is dropped.
//
// The package's folder may be shared with other users, so a journal is only ever created
// anew (never through a link or over another file) and only applied when it is a plain file
// of the package's owner (or of this user, or the superuser) that nobody else may write.
class TUndoJournal {
public:
    // Saves [start, end of file) of the package open as fd.
    TUndoJournal(std::string path, int fd, int64_t start);
    // Removes the journal unless Commit was called: a failed change is rolled back at once.
    ~TUndoJournal();
    TUndoJournal(const TUndoJournal&) = delete;
    TUndoJournal& operator=(const TUndoJournal&) = delete;
    // The package's new content is durable; the journal goes.
    void Commit();

    // Whether a journal (or anything else) is there under path.
    static bool Present(const std::string& path);
    // Raises EStreamError, saying why, when the journal at path is not one to apply to the
    // package open as fd (named package in messages); does nothing when there is none.
    static void CheckTrusted(const std::string& path, int fd, const std::string& package);
    // Rolls back what a dead writer left; true when the package was changed. The package
    // must be locked for writing. An untrusted journal raises as CheckTrusted does and stays.
    static bool Recover(const std::string& path, int fd, const std::string& package);

private:
    std::string Path;
    int PackageFd;
    bool Done = false;
};
