/*
 * Thin wrappers that carry the editor's media requests to the open package. Every function first
 * requires an open package. Writes go through WritePackageEntry and DeletePackageEntry, so they
 * are checked against what the editor read and recorded for undo. Imports read the file from disk
 * and validate it before storing it under its bare file name.
 */
#include "editor/MediaDocs.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/PackageWrites.h"
#include "engine/vengine.h"
#include "logic/Scripts.h"
#include "package/DataFile.h"
#include "sound/MusicStream.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <filesystem>

namespace {

TDataFile& Package() {
    if (!WorldState.Package) throw EInvalidOperation("No game package is open.");
    return *WorldState.Package;
}

// An import replaces what is there on purpose: take the entry as read now, so that the checked
// write (which also makes the step undoable) does not call the replacement a conflict.
void Replace(const char* folder, const std::string& name, TMemoryStream& bytes) {
    // Raises before any read when no package is open.
    Package();
    // Without this read, an entry the editor never read would count as changed by another program,
    // and the import would ask or raise.
    ReadEntryBytes(folder, name);
    WritePackageEntry(folder, name, bytes.AsString());
}

} // namespace

std::vector<std::string> ListMediaEntries(const char* folder) {
    std::vector<std::string> entries;
    Package().ListEntries(folder, entries);
    return entries;
}

bool MusicImportAllowed(const std::string& path) {
    return EndsText(".ogg", path) || EndsText(".wav", path);
}

std::string ImportMusic(const std::string& path) {
    // The entry name is the file name alone, so importing "/x/a.ogg" replaces music/a.ogg.
    const std::string name = std::filesystem::path(path).filename().string();
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    const std::string problem = CheckMusic(bytes);
    if (!problem.empty()) throw EDamagedData("\"" + name + "\" cannot be played: " + problem);
    TMemoryStream stream(std::move(bytes));
    Replace(MusicFolder, name, stream);
    return name;
}

bool DeleteMediaEntry(const char* folder, const std::string& name) {
    Package();
    return DeletePackageEntry(folder, name);
}

std::vector<uint8_t> ReadMusic(const std::string& name) {
    TMemoryStream bytes;
    // A negative result marks an absent entry, which the caller sees as an empty vector, the same
    // as an empty track.
    if (Package().ReadEntry(MusicFolder, name, bytes) < 0) return {};
    return std::move(bytes.Data());
}

std::string ReadScriptText(const std::string& name) {
    Package();
    // Remembered as read, so that saving finds out when another program changed it meanwhile.
    return ReadEntryBytes(ScriptsFolder, name).value_or(std::string());
}

std::string SaveScript(const std::string& name, const std::string& text) {
    Package();
    // A write that raises propagates, and the syntax check then never runs.
    WritePackageEntry(ScriptsFolder, name, text);
    return TScriptRunner::CheckSyntax(name, text);
}

std::string NewScriptName() {
    TDataFile& package = Package();
    // With script1.lua and script2.lua present, n reaches 3 and the result is "script3.lua"; a gap
    // in the numbering is filled first.
    for (int n = 1;; ++n) {
        const std::string name = "script" + IntToStr(n) + ".lua";
        if (!package.EntryExists(ScriptsFolder, name)) return name;
    }
}

std::string SceneTrack(const TXMLNode& scene) {
    return scene.ChildValue("music");
}

void SetSceneTrack(TXMLNode& scene, const std::string& track) {
    if (track.empty()) {
        if (const TXMLNode* music = scene.FindChild("music")) scene.DeleteChild(music);
        return;
    }
    scene.SetChildValue("music", track);
}
