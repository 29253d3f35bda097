// The player's frame at scale: scenes of N coloured cubes and planes, written as the editor
// writes them, played through LoadGame, LoadScene, StartGame, DrawFrame and PickItem in the
// headless GL context (640 by 480, Mesa's llvmpipe). Each scene runs in a process of its own
// so that its memory figures are its own.
//
//   scene_bench                      every scene, one table
//   scene_bench --scene NAME         one scene, one line (--package PATH: play that package,
//                                    written before, instead of writing one)
//   scene_bench --scene NAME --write PATH   only write the scene's package (for the player)
//   options: --frames F (frames measured, default 200), --growth G (frames drawn more to see
//   whether memory grows while drawing, default 0)
//
// Figures: "work" is the main thread's processor time per frame (what the player's loop
// spends, llvmpipe's rasteriser threads aside), "wall" the time per frame until the picture
// is finished; first frame is the time from LoadGame to the swap of the first frame (wall,
// and the main thread's processor time);
// the clicks are the main thread's processor time of two PickItem calls at the middle of the
// picture; RSS is the resident memory after the measured frames and its peak; KB/frame how
// much RSS grew per frame over the --growth frames; calls/fr the system calls the package store
// made per measured frame.
#include "bench/BenchClock.h"
#include "bench/BenchScene.h"
#include "engine/vengine.h"
#include "interface/gui.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"
#include "tools/gen/Assets.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/ImageWriter.h"

#include <GL/gl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TSceneCase {
    const char* Name;
    int Count;
    bool Behind;   // all items behind the camera: nothing is drawn
    bool Textured; // every item shows the one shared 128 by 128 TGA
    int InView = -1;   // with Count: only the first InView items before the camera, -1 all
    int Documents = 0; // items that have an item-events document, the floor's last of them
};

constexpr TSceneCase Cases[] = {
    {"n100", 100, false, false},
    {"n1000", 1000, false, false},
    {"n5000", 5000, false, false},
    {"n5000-behind", 5000, true, false},
    {"n1000-textured", 1000, false, true},
    {"n5000-textured", 5000, false, true},
    // The floor's document is found last when documents are looked up in package order.
    {"n2000-docs2000", 2000, false, false, 1000, 2000},
    {"n20000", 20000, false, false, 5000, 0},
    {"n20000-docs10000", 20000, false, false, 5000, 10000},
};

constexpr const char* TextureName = "shared.tga";

// VmRSS or VmHWM of this process in MB.
double MemoryMb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024;
    }
    return 0;
}

TRgbaImage Checker128() {
    TRgbaImage image(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            image.At(x, y) = ((x / 16 + y / 16) % 2) ? TPixel{220, 180, 90} : TPixel{60, 90, 160};
    return image;
}

// Rows of items across the view from 10 to 170 units away (or as far behind), cubes and
// planes in turn, each its own colour, placed as the editor places them.
TGame SceneGame(const TSceneCase& c) {
    TScene scene = LitBenchScene("Bench");
    scene.Start = {0, 2, 0};
    // Something to stand on, or the player falls out of the view frame after frame.
    TWorldItem floor;
    floor.Id = 2;
    floor.Name = "floor";
    floor.Type = ItemType::Cube;
    floor.Position = {0, -0.5, 0};
    floor.Scale = TXyz{6, 1, 6};
    floor.Collideable = true;
    floor.Walkable = true;
    scene.Items.push_back(floor);
    constexpr int PerRow = 25;
    const int inView = c.InView < 0 ? c.Count : c.InView;
    for (int i = 0; i < c.Count; ++i) {
        // Items past InView go behind the camera in the same layout.
        const bool behind = c.Behind || i >= inView;
        const int k = i < inView ? i : i - inView;
        const int placed = i < inView ? inView : c.Count - inView;
        const int rows = (placed + PerRow - 1) / PerRow;
        const int row = k / PerRow, column = k % PerRow;
        const double distance = 10.0 + 160.0 * row / (rows > 1 ? rows - 1 : 1);
        // The view is 30 degrees high and 40 wide: a row spans most of its width.
        const double half = distance * 0.25;
        TWorldItem item;
        item.Id = i + 3;
        item.Type = i % 2 ? ItemType::Plane : ItemType::Cube;
        item.Name = (i % 2 ? "planenr" : "cubenr") + std::to_string(item.Id);
        item.Position = {-half + 2 * half * column / (PerRow - 1), 2 + (row % 5 - 2) * distance * 0.04,
                         behind ? distance : -distance};
        item.Rotate = TXyz{0, static_cast<double>((i * 37) % 90), 0};
        item.Scale = TXyz{1 + distance / 60, 1 + distance / 60, i % 2 ? 0 : 1 + distance / 60};
        TMaterial m;
        m.Ambient = {40, 40, 40, 255};
        m.Diffuse = {(i * 53) % 256, (i * 97) % 256, (i * 151) % 256, 255};
        m.Specular = {0, 0, 0, 255};
        m.Emission = {20, 20, 20, 255};
        item.Color = m;
        if (c.Textured) item.Texture = TTextureRef{TextureName, 1, 1};
        scene.Items.push_back(item);
    }
    TGame game;
    game.Description = "Scene bench";
    game.Author = "bench";
    // Item-events documents with a look event each, for the items in reverse scene order and
    // then the floor: the items near the camera, which clicks hit, and the floor the player
    // stands on come last in the package.
    for (int i = 0; i < c.Documents; ++i) {
        const size_t index = i + 1 < c.Documents ? static_cast<size_t>(c.Documents - i) : 1;
        const TWorldItem& of = scene.Items[index];
        TItemEvents doc;
        doc.Number = i + 1;
        doc.World = 1;
        doc.WorldId = of.Id;
        doc.Name = of.Name;
        doc.Description = "Item " + of.Name;
        doc.Verbs.Look = 1;
        game.Items.push_back(doc);
    }
    game.Scenes.push_back(scene);
    return game;
}

void WriteScenePackage(const TSceneCase& c, const std::string& path) {
    std::vector<TEntry> entries = InterfaceEntries(DefaultFonts());
    for (TEntry& e : GameEntries(SceneGame(c))) entries.push_back(std::move(e));
    entries.push_back({"textures", TextureName, EncodeTga(Checker128(), 24, false)});
    WritePackageFile(path, entries);
}

struct TFigures {
    double WorkMs = 0, WallMs = 0, FirstFrameMs = 0, FirstFrameCpuMs = 0, FirstClickMs = 0, SecondClickMs = 0;
    double RssMb = 0, PeakMb = 0, GrowthKbPerFrame = 0, CallsPerFrame = 0;
    int Drawn = 0;
};

void Finish() {
    glFinish();
}

// The main thread's processor time of one click at the middle of the picture: on a machine
// shared with other work the wall time of a click mostly measures the others.
double TimedClick() {
    WorldState.Mouse.X = WorldState.WindowWidth / 2;
    WorldState.Mouse.Y = WorldState.WindowHeight / 2;
    const double start = ThreadCpuMs();
    PickItem();
    const double ms = ThreadCpuMs() - start;
    CloseVerbMenu();
    return ms;
}

int RunScene(const TSceneCase& c, const std::string& package, int frames, int growthFrames) {
    TGLContext gl;
    if (!gl.Ready()) {
        std::fprintf(stderr, "no GL context: %s\n", gl.Error().c_str());
        return 1;
    }
    // No sound card is needed: the scenes are silent.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ResetWorldState();
    WorldState.PackageFileName = package;
    WorldState.InterfaceOn = true;

    TFigures f;
    const double start = NowMs();
    const double startCpu = ThreadCpuMs();
    int swaps = 0;
    // What the window's swap does to the pipeline: the frame's commands go to the rasteriser.
    // The first frame is on the screen at the second swap (the loading screen is the first).
    WorldState.SwapBuffers = [&] {
        glFinish();
        if (++swaps != 2) return;
        f.FirstFrameMs = NowMs() - start;
        f.FirstFrameCpuMs = ThreadCpuMs() - startCpu;
    };
    // Where the first frame's processor time goes, on the error stream.
    double phase = ThreadCpuMs();
    std::vector<std::pair<const char*, double>> phases;
    auto done = [&](const char* what) {
        const double now = ThreadCpuMs();
        phases.emplace_back(what, now - phase);
        phase = now;
    };
    LoadGame();
    done("LoadGame");
    LoadScene(WorldState.StartSceneId);
    done("LoadScene");
    StartGame();
    done("StartGame");
    DrawFrame();
    Finish();
    done("first DrawFrame");
    std::fprintf(stderr, "%s first frame, main thread ms:", c.Name);
    for (const auto& [what, ms] : phases) std::fprintf(stderr, " %s %.1f", what, ms);
    std::fprintf(stderr, "\n");
    f.FirstClickMs = TimedClick();
    f.SecondClickMs = TimedClick();

    for (int i = 0; i < 10; ++i) DrawFrame();
    Finish();
    const double wallStart = NowMs();
    const double cpuStart = ThreadCpuMs();
    const uint64_t callsStart = PackageSystemCalls();
    for (int i = 0; i < frames; ++i) DrawFrame();
    f.WorkMs = (ThreadCpuMs() - cpuStart) / frames;
    f.CallsPerFrame = static_cast<double>(PackageSystemCalls() - callsStart) / frames;
    Finish();
    f.WallMs = (NowMs() - wallStart) / frames;
    f.RssMb = MemoryMb("VmRSS:");
    if (growthFrames > 0) {
        for (int i = 0; i < growthFrames; ++i) DrawFrame();
        Finish();
        f.GrowthKbPerFrame = (MemoryMb("VmRSS:") - f.RssMb) * 1024 / growthFrames;
    }
    f.PeakMb = MemoryMb("VmHWM:");
    f.Drawn = std::atoi(WorldState.ObjectsDrawnText.c_str());
    FreeGame();
    WorldState.SwapBuffers = nullptr;

    std::printf("%-17s %6d %9.2f %9.2f %9.1f %9.1f %9.2f %9.2f %8.1f %8.1f %9.1f", c.Name,
                f.Drawn, f.WorkMs, f.WallMs, f.FirstFrameMs, f.FirstFrameCpuMs, f.FirstClickMs,
                f.SecondClickMs, f.RssMb, f.PeakMb, f.CallsPerFrame);
    if (growthFrames > 0) std::printf(" %9.2f", f.GrowthKbPerFrame);
    std::printf("\n");
    return 0;
}

void Header(bool growth) {
    std::printf("%-17s %6s %9s %9s %9s %9s %9s %9s %8s %8s %9s%s\n", "scene", "drawn", "work ms",
                "wall ms", "first ms", "first cpu", "click1 ms", "click2 ms", "RSS MB", "peak MB",
                "calls/fr", growth ? " KB/frame" : "");
}

const TSceneCase* FindCase(const std::string& name) {
    for (const TSceneCase& c : Cases)
        if (name == c.Name) return &c;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::string scene, package, write;
    int frames = 200;
    int growth = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--scene")
            scene = argv[i + 1];
        else if (option == "--package")
            package = argv[i + 1];
        else if (option == "--write")
            write = argv[i + 1];
        else if (option == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--growth")
            growth = std::max(0, std::atoi(argv[i + 1]));
    }
    if (!scene.empty()) {
        const TSceneCase* c = FindCase(scene);
        if (!c) {
            std::fprintf(stderr, "no scene \"%s\"\n", scene.c_str());
            return 2;
        }
        if (!write.empty()) {
            WriteScenePackage(*c, write);
            return 0;
        }
        if (!package.empty()) return RunScene(*c, package, frames, growth);
        TTempDir dir;
        WriteScenePackage(*c, dir / "bench.vrw");
        return RunScene(*c, dir / "bench.vrw", frames, growth);
    }
    // The packages are written here, so that the memory the generator used is not counted
    // against the scenes.
    TTempDir dir;
    Header(growth > 0);
    std::fflush(stdout);
    for (const TSceneCase& c : Cases) {
        const std::string path = dir / (std::string(c.Name) + ".vrw");
        WriteScenePackage(c, path);
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string f = std::to_string(frames), g = std::to_string(growth);
            execl("/proc/self/exe", argv[0], "--scene", c.Name, "--package", path.c_str(),
                  "--frames", f.c_str(), "--growth", g.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
