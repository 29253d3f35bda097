#pragma once
// Writes a replacement for a file beside it and renames it into place, so that a crash at any
// moment leaves either the old file or the new one, never a mixture.
#include <string>

class TAtomicFile {
public:
    // Creates the temporary file in the target's folder (rename only works within one file
    // system).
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
