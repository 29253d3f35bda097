/*
 * Turns the package check into rows for the problem list, and maps a row's entry and element path
 * to the game tree page that edits it. Both ReadProblems forms go through ProblemsOf: one on the
 * open package, the other on a package file opened for the call alone.
 */
#include "editor/ProblemList.h"

#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "package/DataFile.h"
#include "tools/vrw/GameCheck.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

#include <filesystem>

namespace {

std::vector<TProblem> ProblemsOf(TDataFile& package) {
    std::vector<TProblem> problems;
    const TPackageCheck check = CheckPackage(package);
    // A problem with the entry list replaces every other row: the whole package is reported as one
    // error with no entry.
    if (!check.ListProblem.empty()) return {{true, "", "", check.ListProblem}};
    for (const TUnreadableEntry& e : check.Unreadable) {
        const std::string entry = e.Folder + "/" + e.Name;
        problems.push_back({true, entry, "", "error: " + entry + ": " + e.Problem});
    }
    for (const TFinding& f : check.Findings)
        problems.push_back({f.Severity == TSeverity::Error, f.Entry, f.Element, FindingText(f)});
    return problems;
}

} // namespace

std::vector<TProblem> ReadProblems() {
    if (!WorldState.Package) return {};
    return ProblemsOf(*WorldState.Package);
}

std::vector<TProblem> ReadProblems(const std::string& path) {
    std::error_code ec;
    // With the error_code form, a path that cannot be examined also counts as gone rather than
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return {{true, "", "", "Package \"" + path + "\" is gone."}};
    TDataFile package(path);
    return ProblemsOf(package);
}

namespace {

// The scene whose world document is entry, by its position in the scene list.
int SceneOfWorld(const std::string& world) {
    if (!WorldState.Scenes) return -1;
    for (int i = 0; i < WorldState.Scenes->ChildCount(); ++i)
        if (SameEntryName(WorldState.Scenes->ChildAt(i)->ChildValue("world"), world)) return i;
    return -1;
}

// "scenes/scene[3]/..." is the third scene.
int SceneOfElement(const std::string& element) {
    const std::string head = "scenes/scene[";
    if (element.compare(0, head.size(), head) != 0) return -1;
    const size_t end = element.find(']', head.size());
    int32_t number = 0;
    if (end == std::string::npos ||
        !TryStrToInt(element.substr(head.size(), end - head.size()), number))
        return -1;
    // The path counts from 1 and the scene list from 0, so "scene[3]" gives 2; "scene[0]" gives
    // -1, like a path with no number.
    return number - 1;
}

} // namespace

TProblemPage PageOfProblem(const std::string& entry, const std::string& element) {
    const size_t slash = entry.find('/');
    if (slash == std::string::npos) return {};
    // Only the folder is lowercased, so "Items/3.xml" reaches the items page with the name "3.xml"
    // as written.
    const std::string folder = LowerCase(entry.substr(0, slash));
    const std::string name = entry.substr(slash + 1);
    if (folder == "items") return {NodeItems, name, -1};
    if (folder == "events") return {NodeEvents, name, -1};
    if (folder == "dialogs") return {NodeDialogs, name, -1};
    if (folder == "textures") return {NodeTextures, name, -1};
    if (folder == "3ds") return {Node3DMeshes, name, -1};
    if (folder == "soundfx") return {NodeSoundFX, name, -1};
    if (folder == "worlds") {
        const int scene = SceneOfWorld(name);
        // A world document that no scene uses has no page.
        return scene >= 0 ? TProblemPage{NodeScenes, "", scene} : TProblemPage{};
    }
    if (folder == "xml" && LowerCase(name) == "scenes.xml") {
        const int scene = SceneOfElement(element);
        // A problem in scenes.xml that names no scene still opens the scene list, with no scene
        // picked.
        return scene >= 0 ? TProblemPage{NodeScenes, "", scene} : TProblemPage{NodeScenes, "", -1};
    }
    // Any other document of the xml folder is edited on the game page.
    if (folder == "xml") return {NodeGame, "", -1};
    return {};
}
