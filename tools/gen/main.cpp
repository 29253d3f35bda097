// vrw-gen: writes the kit's own content. The build runs it to make the demo and starter
// packages and the editor's templates; "preview" draws pictures of the assets and the demo
// for people to look at.
#include "tools/gen/DemoGame.h"
#include "tools/gen/FontBaker.h"
#include "tools/gen/GamePackage.h"
#include "tools/gen/Preview.h"
#include "tools/gen/ScenePreview.h"
#include "tools/gen/Skin.h"
#include "tools/gen/Textures.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Printed to stdout for --help, and to stderr on a wrong argument count or an unknown command.
const char* const Usage =
    "Usage: vrw-gen COMMAND ARGUMENT\n"
    "\n"
    "Generates the Mossgate kit's own content.\n"
    "\n"
    "Commands:\n"
    "  demo PKG         write the demo game package\n"
    "  starter PKG      write the starter package (the smallest complete game)\n"
    "  templates DIR    write the editor's templates item.xml, color.xml and event.xml\n"
    "  preview DIR      write PNG pictures of the skin, font, textures and demo scenes\n"
    "  font PKG [TTF]   add to the game package the font pages its texts need beyond\n"
    "                   Latin-1, from the TrueType font TTF (DejaVu Sans by default; a game\n"
    "                   in Chinese or Japanese needs a font that holds their characters)\n";

// Writes each picture as a PNG into dir, creating the folder and its parents first.
void Preview(const fs::path& dir) {
    fs::create_directories(dir);
    auto out = [&](const std::string& name, const TRgbaImage& image) {
        WriteFileBytes((dir / name).string(), EncodePng(image));
    };
    const TFonts fonts = DefaultFonts();
    TBakedFont font = BakeFont(fonts.Regular);
    TRgbaImage skin = SkinImage();
    out("skin.png", Enlarge(skin, 2));
    out("font.png", RenderFontSheet(skin, font));
    TRgbaImage backdrop = BrickTexture(256);
    // Halving every colour channel and forcing full opacity gives a dimmed brick background for
    // the interface mock-up.
    for (TPixel& p : backdrop.Pixels)
        p = {uint8_t(p.R / 2), uint8_t(p.G / 2), uint8_t(p.B / 2), 255};
    out("interface.png", RenderInterfaceMockup(skin, font, backdrop));
    // Each texture preview is named after its asset's file stem, so an asset named "brick.png"
    // would give texture-brick.png.
    for (const TTextureAsset& t : DemoTextures(fonts))
        out("texture-" + fs::path(t.Name).stem().string() + ".png", TilePreview(t.Image));

    TGame demo = DemoGame();
    TSceneAssets assets = DemoSceneAssets(fonts);
    const TScene& yard = demo.Scenes[0];
    // The welcome line is the parameter of the first event's first action; an absent parameter
    // gives an empty line.
    const std::string welcome = demo.Events[0].Actions[0].Parameter.value_or("");
    // The opening view: the scene's start position with both angles zero, with the interface lines
    // drawn over it.
    out("demo-start.png", WithInterfaceLines(RenderScene(yard, assets, {yard.Start, 0, 0}), skin,
                                             font, demo.Description, welcome));
    out("demo-crate.png", RenderScene(yard, assets, {{2, 3.3, -1}, -17, -18}));
    out("demo-machine.png", RenderScene(yard, assets, {{0, 3.3, 10}, -75, 0}));
    out("demo-corner.png", RenderScene(yard, assets, {{-2, 3.3, 2}, 135, -10}));
    // The garden once the puzzle is solved: gate open, crystal on its pedestal.
    TScene solved = yard;
    // Items are matched by exact name, so a renamed demo item would just leave that part of the
    // scene unchanged.
    for (TWorldItem& item : solved.Items) {
        if (item.Name == "Iron gate" || item.Name == "Glass crystal") item.Visible = false;
        if (item.Name == "Glowing crystal") item.Visible = true;
    }
    out("demo-solved.png", RenderScene(solved, assets, {{-2, 3.3, -15}, -12, -10}));
    out("demo-map.png", RenderScene(yard, assets, {{0, 90, -7}, 0, -90}));
    out("demo-cellar.png", RenderScene(demo.Scenes[1], assets, {demo.Scenes[1].Start, 0, 0}));
}

} // namespace

int main(int argc, char** argv) {
    // argv[0], the program name, is skipped.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help succeeds only as the sole argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage;
        return 0;
    }
    // Every command takes exactly one argument, except font, which also allows a second.
    if (args.size() != 2 && !(args.size() == 3 && args[0] == "font")) {
        std::cerr << Usage;
        // Exit codes: 2 for a usage mistake, 1 for a failed command, 0 for success.
        return 2;
    }
    try {
        const std::string& command = args[0];
        if (command == "demo") {
            WritePackageFile(args[1], DemoPackageEntries(DefaultFonts()));
        } else if (command == "starter") {
            WritePackageFile(args[1], StarterPackageEntries(DefaultFonts()));
        } else if (command == "templates") {
            WriteTemplates(args[1]);
        } else if (command == "preview") {
            Preview(args[1]);
        } else if (command == "font") {
            // Checked first, so a missing package gets a message naming it.
            if (!fs::is_regular_file(args[1])) throw EStreamError("no package \"" + args[1] + "\"");
            TDataFile package(args[1]);
            // Prints the package path of each font page added, one per line.
            for (const std::string& page :
                 BakeGameFont(package, args.size() == 3 ? args[2] : DefaultFontPath()))
                std::cout << "gui/" << page << ".tga\n";
        } else {
            std::cerr << "vrw-gen: unknown command \"" << command << "\"\n" << Usage;
            return 2;
        }
        return 0;
    } catch (const EVrwError& e) {
        std::cerr << "vrw-gen: " << e.what() << "\n";
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::cerr << "vrw-gen: " << e.what() << "\n";
        return 1;
    }
}
