#pragma once
// An entry's bytes, or none when the package does not hold it. Copies share one string that
// no one changes: a world's bytes are megabytes, and what the editor read, each undo step and
// the writer thread all hold them.
#include <memory>
#include <optional>
#include <string>

class TEntryBytes {
public:
    TEntryBytes() = default;
    TEntryBytes(std::nullopt_t) {}
    TEntryBytes(std::string bytes) : FBytes(std::make_shared<const std::string>(std::move(bytes))) {}

    bool has_value() const { return FBytes != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Only when has_value().
    const std::string& operator*() const { return *FBytes; }
    const std::string* operator->() const { return FBytes.get(); }
    std::string value_or(std::string fallback) const { return FBytes ? *FBytes : fallback; }
    std::shared_ptr<const std::string> Shared() const { return FBytes; }

    friend bool operator==(const TEntryBytes& a, const TEntryBytes& b) {
        if (a.FBytes == b.FBytes) return true;
        return a && b && *a == *b;
    }
    friend bool operator==(const TEntryBytes& a, std::nullopt_t) { return !a; }

private:
    std::shared_ptr<const std::string> FBytes;
};
