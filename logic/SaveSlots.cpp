/*
 * Maps slot names to files in a per-game folder under the user's data folder, and writes and reads
 * those files. ParseSlot turns text into a TSlot, SlotFileName turns a TSlot into a file name, and
 * GameFolderName turns the game id into the folder name that SavesFolder places under DataHome.
 * WriteSaveFile creates the folder and replaces the file through TAtomicFile. ReadSaveFile reads
 * with a size cap, parses, and checks the game id. ListSlots walks AllSlots and records each
 * refusal as an entry's Problem instead of letting the exception escape.
 */
#include "logic/SaveSlots.h"

#include "common/AtomicFile.h"
#include "xml/Strlib.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Longest name kept before the hash suffix; a shortened id always gets the suffix, so a folder
// name can reach 64 + 9 characters.
constexpr size_t MaxFolderName = 64;

// The bytes a folder name keeps as they are; '/' and every other byte become '_' in
// GameFolderName.
bool KeptInFolderName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// The user's data folder: an absolute $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path is taken; a relative or empty one falls through to HOME, and with no
    // HOME the result is the relative "./.local/share".
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share";
}

// Reads at most limit + 1 bytes, so that a huge file is refused without reading it all.
bool ReadLimited(const std::string& path, size_t limit, std::string& bytes, int& error) {
    // O_NONBLOCK keeps open from waiting on a FIFO placed at the path; the fstat check then
    // refuses anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder or device at the path is reported as EINVAL, which ReadSaveFile turns into a
        // "cannot be read" message.
        error = EINVAL;
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        // The loop ends once more than limit bytes are held, so reading costs at most one chunk
        // beyond limit; the oversized result still returns true for the caller to judge.
        if (bytes.size() > limit) break;
    }
    ::close(fd);
    return true;
}

} // namespace

bool ParseSlot(std::string_view text, TSlot& slot) {
    if (text == "quick" || text == "quicksave") {
        slot = {TSlotKind::Quick, 0};
        return true;
    }
    if (text == "auto" || text == "autosave") {
        slot = {TSlotKind::Auto, 0};
        return true;
    }
    // One or two digits with no leading zero: "", "01" and "007" are refused here, "10" passes and
    // "11" fails the range check below.
    if (text.empty() || text.size() > 2 || text[0] == '0') return false;
    int32_t number = 0;
    for (char c : text) {
        // A sign or space fails here, and two digits cannot overflow number.
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > SlotCount) return false;
    slot = {TSlotKind::Numbered, number};
    return true;
}

std::string SlotFileName(const TSlot& slot) {
    switch (slot.Kind) {
    case TSlotKind::Quick:
        return "quicksave.xml";
    case TSlotKind::Auto:
        return "autosave.xml";
    case TSlotKind::Numbered:
        break;
    }
    return "slot" + IntToStr(slot.Number) + ".xml";
}

std::string SlotTitle(const TSlot& slot) {
    switch (slot.Kind) {
    case TSlotKind::Quick:
        return "quicksave";
    case TSlotKind::Auto:
        return "autosave";
    case TSlotKind::Numbered:
        break;
    }
    return "slot " + IntToStr(slot.Number);
}

// ListSlots returns its entries in this order, so the windows' rows follow it.
std::vector<TSlot> AllSlots() {
    std::vector<TSlot> slots;
    for (int32_t n = 1; n <= SlotCount; ++n) slots.push_back({TSlotKind::Numbered, n});
    slots.push_back({TSlotKind::Quick, 0});
    slots.push_back({TSlotKind::Auto, 0});
    return slots;
}

// A gameid of only whitespace counts as missing; "games/Forest.pkg" then gives "Forest".
std::string GameIdFor(std::string_view gameIdElement, std::string_view packagePath) {
    const std::string id = Trim(gameIdElement);
    if (!id.empty()) return id;
    return fs::path(std::string(packagePath)).stem().string();
}

std::string GameFolderName(std::string_view gameId) {
    std::string name;
    bool changed = false;
    for (char c : gameId) {
        // A '.' is replaced only as the first character, so ".hidden" becomes "_hidden", and
        // neither "." nor ".." can come out.
        const bool kept = KeptInFolderName(c) && !(c == '.' && name.empty());
        name += kept ? c : '_';
        changed = changed || !kept;
    }
    // An empty id becomes "game" plus the hash of the empty id, which keeps it apart from an id
    // that is literally "game", since that one gets no hash.
    if (name.empty()) {
        name = "game";
        changed = true;
    }
    if (name.size() > MaxFolderName) {
        name.resize(MaxFolderName);
        changed = true;
    }
    // The hash is of the id before replacement, so "a b" and "a/b", both "a_b" after it, get
    // different suffixes.
    if (changed) {
        // FNV-1a of the id as it was.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : gameId) hash = (hash ^ c) * 0x100000001b3ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        // Only the first 8 of the 16 hex digits are appended, the hash's top 32 bits.
        name += "-" + std::string(hex, 8);
    }
    return name;
}

// Only names the folder; WriteSaveFile creates it.
std::string SavesFolder(std::string_view gameId) {
    return DataHome() + "/mossgate/saves/" + GameFolderName(gameId);
}

void WriteSaveFile(const std::string& path, const std::string& text) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw EStreamError("Cannot create the saves folder \"" + folder.string() + "\". " +
                           ec.message());
    // The player's own progress is nobody else's business.
    ::chmod(folder.c_str(), 0700);
    // Temporary files of a save that was killed half-way are of no use to anyone.
    RemoveStaleAtomicTemps(path);
    // Commit replaces path only after Write succeeded; an exception from Write skips it, leaving
    // the old save in place.
    TAtomicFile file(path);
    file.Write(text.data(), static_cast<long long>(text.size()));
    file.Commit();
}

TSaveGame ReadSaveFile(const std::string& path, std::string_view gameId, const std::string& title) {
    std::string bytes;
    int error = 0;
    if (!ReadLimited(path, MaxSaveBytes, bytes, error)) {
        // A missing file gets its own message naming the slot, e.g. "There is no save in slot 3."
        if (error == ENOENT) throw ESaveRefused("There is no save in " + title + ".");
        throw ESaveRefused("The save in " + title + " cannot be read: " + std::strerror(error) +
                           ".");
    }
    // ParseSave's ESaveRefused for damaged or later-format text passes up unchanged.
    TSaveGame save = ParseSave(bytes);
    // The id is checked after parsing, so a save copied in from another game's folder is refused
    // rather than loaded.
    if (save.GameId != gameId)
        throw ESaveRefused("This save belongs to another game (\"" + save.GameId +
                           "\"), not to this one.");
    return save;
}

// Always 12 entries, one per slot in AllSlots order, whether or not a file exists.
std::vector<TSlotEntry> ListSlots(const std::string& folder, std::string_view gameId) {
    std::vector<TSlotEntry> entries;
    for (const TSlot& slot : AllSlots()) {
        TSlotEntry& entry = entries.emplace_back();
        entry.Slot = slot;
        const std::string path = folder + "/" + SlotFileName(slot);
        std::error_code ec;
        // An error from exists counts as no file, so the slot shows as empty rather than with a
        // Problem.
        entry.Used = fs::exists(path, ec);
        if (!entry.Used) continue;
        try {
            entry.Save = ReadSaveFile(path, gameId, SlotTitle(slot));
            entry.Usable = true;
        } catch (const ESaveRefused& e) {
            entry.Problem = e.what();
        }
    }
    return entries;
}

// Trace: 3909 seconds gives hours 1, minutes 5, secs 9, "1:05:09"; 7 gives "0:07"; a negative time
// shows as "0:00".
std::string PlayTimeText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, secs = seconds % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(secs));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(secs));
    return text;
}
