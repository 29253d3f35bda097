#pragma once
// Marks a package as being edited, so that a second editor on it opens it read-only instead
// of writing over the first one's work. The mark is a lock held by the open file, which the
// system drops however the editor ends: nothing is left behind by a crash.
#include <string>

class TPackageClaim {
public:
    enum TResult {
        Claimed,
        HeldByOther, // another editor edits it
        NotWritable, // this user may not write it (Reason says why)
    };
    TPackageClaim() = default;
    ~TPackageClaim();
    TPackageClaim(const TPackageClaim&) = delete;
    TPackageClaim& operator=(const TPackageClaim&) = delete;

    // Gives up any package claimed before, then claims path.
    TResult Claim(const std::string& path);
    void Release();
    const std::string& Reason() const { return FReason; }

private:
    int Fd = -1;
    std::string FReason;
};
