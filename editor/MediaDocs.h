#pragma once
// The package's music tracks and scripts as the editor's pages see them, without widgets:
// listing, importing and deleting tracks, reading and saving scripts with their syntax check,
// and the scene's track.
#include <string>
#include <vector>

class TXMLNode;

constexpr const char* MusicFolder = "music";
constexpr const char* ScriptsFolder = "scripts";
// The scene page's first music choice.
inline constexpr const char* NoMusicChoice = "no music";

// The folder's entry names, in the store's listing order.
std::vector<std::string> ListMediaEntries(const char* folder);
// Whether an import takes the file at path: ".ogg" or ".wav", letter case ignored.
bool MusicImportAllowed(const std::string& path);
// Reads the whole file and checks that it decodes to its end; then replaces the entry of the
// same name with its bytes, as they are (OGG stays OGG). A track that does not decode raises
// EDamagedData saying why, and the package is left as it was. Returns the entry name.
std::string ImportMusic(const std::string& path);
// Deletes the entry when the folder holds it; false when it did not.
bool DeleteMediaEntry(const char* folder, const std::string& name);
// The track's bytes; empty when the folder does not hold it.
std::vector<uint8_t> ReadMusic(const std::string& name);

// The script's text; "" for a script the package does not hold.
std::string ReadScriptText(const std::string& name);
// Stores the script, also one that does not compile (work in progress is kept), and returns
// the compiler's message: "" when it compiles.
std::string SaveScript(const std::string& name, const std::string& text);
// A name for a new script: "script1.lua", "script2.lua", ... the first the package lacks.
std::string NewScriptName();

// The scene's track ("" for none), and setting it: "" removes the element.
std::string SceneTrack(const TXMLNode& scene);
void SetSceneTrack(TXMLNode& scene, const std::string& track);
