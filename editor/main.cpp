// The editor: builds a Mossgate game inside its package.
#include "editor/Unit1.h"
#include "log/Logger.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void PrintUsage(const std::string& program) {
    std::printf("Usage: %s [PACKAGE]\n"
                "Edits a Mossgate game package (.vrw) in place: its game, scenes, items, events\n"
                "and the textures, sounds and meshes it uses.\n"
                "Every page is written back into the package when it is left, and when the\n"
                "window closes.\n\n"
                "  PACKAGE    an existing package to open at start\n"
                "  --scene ID open PACKAGE at the Edit tab of the scene whose id is ID\n"
                "  --help     show this help and exit\n"
                "  --version  show the version and exit\n",
                program.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The program's file name, used in every message; it is "editor" when argc is 0.
    const std::string program =
        std::filesystem::path(argc > 0 ? argv[0] : "editor").filename().string();
    // Asked before the window system is: help and version need no display.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(program);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s (Mossgate editor) %s\n", program.c_str(), VRW_VERSION);
            return 0;
        }
    }

    TLogSession logSession(ExecutablePath(argc > 0 ? argv[0] : nullptr));
    // Qt takes its own options (-platform, -style, ...) out of the list.
    QApplication app(argc, argv);
    std::string package, scene;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* problem = nullptr;
        // A trailing "--scene" with nothing after it falls through to the option check below and
        // is reported as an unknown option.
        if (arg == "--scene" && i + 1 < argc) {
            scene = argv[++i];
            continue;
        }
        // A lone "-" is not taken as an option: the size test sends it on as a package name.
        if (arg.size() > 1 && arg[0] == '-')
            problem = "unknown option";
        else if (!package.empty())
            problem = "only one package can be opened at a time:";
        if (problem) {
            std::fprintf(stderr, "%s: %s %s (try %s --help)\n", program.c_str(), problem,
                         arg.c_str(), program.c_str());
            return 2;
        }
        package = arg;
    }

    TForm1 form;
    form.show();
    // The scene is sought only when a package was given and opened, so "--scene" without a package
    // is ignored. A missing scene is reported, but the window still opens.
    if (!package.empty() && form.OpenPackage(QFile::decodeName(package.c_str())) &&
        !scene.empty() && !form.OpenSceneEdit(scene))
        std::fprintf(stderr, "%s: the package has no scene with the id %s\n", program.c_str(),
                     scene.c_str());
    // The form stays on the stack for the whole event loop.
    return app.exec();
}
