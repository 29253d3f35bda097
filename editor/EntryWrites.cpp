/*
 * Routes each entry change to the innermost live TEntryCapture, or else to the recorder set by
 * SetEntryRecorder, and reads and restores package entries for undo. Captures nest as a stack
 * through a file-level pointer. Each one remembers the capture it replaced and puts it back when
 * destroyed, so captures must end in the reverse order of their creation.
 */
#include "editor/EntryWrites.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "engine/vengine.h"
#include "package/DataFile.h"

namespace {

TEntryRecorder Recorder;
TEntryCapture* Capture = nullptr;

} // namespace

void SetEntryRecorder(TEntryRecorder recorder) {
    Recorder = std::move(recorder);
}

void RecordEntryChange(TEntryChange change) {
    if (Capture)
        Capture->Changes.push_back(std::move(change));
    else if (Recorder)
        Recorder(std::move(change));
}

TEntryBytes ReadPackageEntry(const std::string& folder, const std::string& name) {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    // Pending writes finish first, so the bytes read are the ones last written.
    WaitForPackageWrites();
    TMemoryStream stream;
    // A negative result from ReadEntry means the package has no such entry.
    if (WorldState.Package->ReadEntry(folder, name, stream) < 0) return std::nullopt;
    return stream.AsString();
}

void RestorePackageEntry(const std::string& folder, const std::string& name,
                         const TEntryBytes& bytes) {
    // Undo's own writes are not steps to undo: they land in a capture that is thrown away.
    TEntryCapture discarded;
    if (bytes)
        WritePackageEntry(folder, name, *bytes);
    else
        DeletePackageEntry(folder, name);
}

void RestorePackageEntryBehind(const std::string& folder, const std::string& name,
                               const TEntryBytes& bytes) {
    TEntryCapture discarded;
    if (bytes)
        QueuePackageEntry(folder, name, bytes);
    else
        DeletePackageEntry(folder, name);
}

TEntryCapture::TEntryCapture() : FOuter(Capture) {
    Capture = this;
}

TEntryCapture::~TEntryCapture() {
    Capture = FOuter;
}
