#pragma once
// Writes a replacement for a file beside it and renames it into place, so that a crash at any
// moment leaves either the old file or the new one, never a mixture.
#include <string>

// A hidden file beside target, named after it: "." + name + suffix, the name shortened with a
// hash where it would pass the file-system limit of 255 bytes.
std::string SideFilePath(const std::string& target, const std::string& suffix);

// The prefix of the temporary files TAtomicFile makes for target; a file with this prefix
// that no TAtomicFile holds locked is left over from a writer that died.
std::string AtomicTempPrefix(const std::string& target);
// Removes such leftovers; returns how many.
int RemoveStaleAtomicTemps(const std::string& target);

class TAtomicFile {
public:
    // Creates the temporary file in the target's folder (rename only works within one file
    // system), and holds a lock on it for as long as it is in use.
    explicit TAtomicFile(const std::string& target);
    // Removes the temporary file unless it was committed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    int Handle() const { return Fd; }
    void Write(const void* buffer, long long count);
    // Syncs the new file, gives it modeFrom's permissions (when given), renames it over the
    // target and syncs the folder.
    void Commit(int modeFrom = -1);

private:
    std::string Target;
    std::string TempPath;
    int Fd = -1;
    bool Committed = false;
};
