#include "editor/MediaDocs.h"

#include "common/Errors.h"
#include "common/Stream.h"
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

void Replace(const char* folder, const std::string& name, TMemoryStream& bytes) {
    TDataFile& package = Package();
    if (package.EntryExists(folder, name)) package.DeleteEntry(folder, name);
    package.WriteEntry(folder, name, bytes);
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
    const std::string name = std::filesystem::path(path).filename().string();
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    const std::string problem = CheckMusic(bytes);
    if (!problem.empty()) throw EDamagedData("\"" + name + "\" cannot be played: " + problem);
    TMemoryStream stream(std::move(bytes));
    Replace(MusicFolder, name, stream);
    return name;
}

bool DeleteMediaEntry(const char* folder, const std::string& name) {
    TDataFile& package = Package();
    if (!package.EntryExists(folder, name)) return false;
    package.DeleteEntry(folder, name);
    return true;
}

std::vector<uint8_t> ReadMusic(const std::string& name) {
    TMemoryStream bytes;
    if (Package().ReadEntry(MusicFolder, name, bytes) < 0) return {};
    return std::move(bytes.Data());
}

std::string ReadScriptText(const std::string& name) {
    TMemoryStream text;
    if (Package().ReadEntry(ScriptsFolder, name, text) < 0) return {};
    return text.AsString();
}

std::string SaveScript(const std::string& name, const std::string& text) {
    TMemoryStream stream(text);
    Replace(ScriptsFolder, name, stream);
    return TScriptRunner::CheckSyntax(name, text);
}

std::string NewScriptName() {
    TDataFile& package = Package();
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
