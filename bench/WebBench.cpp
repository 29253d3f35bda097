// The web player's frame time at scale: the scene benchmark's scenes of N = 1,000 and 5,000
// items (written by scene_bench), exported for the browser and played in headless Chromium,
// which reports the game's work per animation frame (tools/web/check-web.js --bench).
//
//   web_bench [SCENE...]     default: n1000 n5000 (the names scene_bench knows)
//
// Needs the web build (tools/web/build-web.sh), chromium and tools/web/node_modules.
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tools/vrw/WebExport.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> scenes(argv + 1, argv + argc);
    if (scenes.empty()) scenes = {"n1000", "n5000"};
    TTempDir dir;
    std::string folders;
    for (const std::string& scene : scenes) {
        const std::string package = dir / (scene + ".vrw");
        if (!RunCommand(Quoted(VRW_SCENE_BENCH) + " --scene " + Quoted(scene) + " --write " +
                        Quoted(package) + " >/dev/null")) {
            std::fprintf(stderr, "web_bench: scene_bench could not write %s\n", scene.c_str());
            return 1;
        }
        const std::string problem = ExportWeb(package, dir / scene, WebPlayerDir());
        if (!problem.empty()) {
            std::fprintf(stderr, "web_bench: %s\n", problem.c_str());
            return 1;
        }
        folders += " " + Quoted(dir / scene);
    }
    const TToolRun run = RunTool("node " + Quoted(VRW_SOURCE_DIR "/tools/web/check-web.js") +
                                 " --bench" + folders + " 2>&1");
    std::fputs(run.Output.c_str(), stdout);
    return run.Status == 0 ? 0 : 1;
}
