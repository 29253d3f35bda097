#include "editor/EntryWrites.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "package/DataFile.h"

namespace {

TEntryRecorder Recorder;
TEntryCapture* Capture = nullptr;

TDataFile& Package() {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

void Record(TEntryChange change) {
    if (Capture)
        Capture->Changes.push_back(std::move(change));
    else if (Recorder)
        Recorder(std::move(change));
}

void Store(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    Package().WriteEntry(folder, name, stream);
}

} // namespace

void SetEntryRecorder(TEntryRecorder recorder) {
    Recorder = std::move(recorder);
}

TEntryBytes ReadPackageEntry(const std::string& folder, const std::string& name) {
    TDataFile& package = Package();
    if (!package.EntryExists(folder, name)) return std::nullopt;
    TMemoryStream stream;
    if (package.ReadEntry(folder, name, stream) < 0) return std::nullopt;
    return std::move(stream.Data());
}

bool WritePackageEntry(const std::string& folder, const std::string& name,
                       const std::vector<uint8_t>& bytes) {
    // A damaged entry is replaced like any other; only its old bytes are lost to undo.
    TEntryBytes before;
    try {
        before = ReadPackageEntry(folder, name);
    } catch (const EVrwError&) {
    }
    if (before && *before == bytes) return false;
    Store(folder, name, bytes);
    Record({folder, name, std::move(before), bytes});
    return true;
}

bool DeletePackageEntry(const std::string& folder, const std::string& name) {
    if (!Package().EntryExists(folder, name)) return false;
    TEntryBytes before;
    try {
        before = ReadPackageEntry(folder, name);
    } catch (const EVrwError&) {
    }
    Package().DeleteEntry(folder, name);
    if (before) Record({folder, name, std::move(before), std::nullopt});
    return true;
}

void RestorePackageEntry(const std::string& folder, const std::string& name,
                         const TEntryBytes& bytes) {
    if (bytes)
        Store(folder, name, *bytes);
    else if (Package().EntryExists(folder, name))
        Package().DeleteEntry(folder, name);
}

TEntryCapture::TEntryCapture() : FOuter(Capture) {
    Capture = this;
}

TEntryCapture::~TEntryCapture() {
    Capture = FOuter;
}
