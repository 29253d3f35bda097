#include "tools/gen/Assets.h"
#include "tools/gen/DemoGame.h"
#include "tools/gen/FontBaker.h"
#include "tools/gen/ScenePreview.h"
#include "tools/gen/Preview.h"
#include "tools/gen/Skin.h"
#include "tools/gen/Textures.h"

#include "common/Errors.h"
#include "common/Stream.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "preview") {
            fs::create_directories(args[1]);
            auto out = [&](const std::string& name, const TImage& image) {
                WriteFileBytes((fs::path(args[1]) / name).string(), EncodePng(image));
            };
            TBakedFont font = BakeFont(DefaultFontPath());
            TImage skin = SkinImage();
            out("skin.png", Enlarge(skin, 2));
            out("font.png", RenderFontSheet(skin, font));
            TImage bg = BrickTexture(256);
            for (auto& p : bg.Pixels) p = {uint8_t(p.R / 2), uint8_t(p.G / 2), uint8_t(p.B / 2), 255};
            out("interface.png", RenderInterfaceMockup(skin, font, bg));
            out("bricks.png", TilePreview(BrickTexture(256)));
            out("crate.png", TilePreview(CrateTexture(128)));
            out("grass.png", TilePreview(GrassTexture(256)));
            out("metal.png", TilePreview(MetalTexture(128)));
            out("tiles.png", TilePreview(TileTexture(128)));
            out("fence.png", TilePreview(FenceTexture(128)));
            out("sign.png", SignTexture(256, 128, "MOSSGATE", DefaultBoldFontPath()));
            out("note.png", TilePreview(NoteTexture(128, "The key lies\non the old\ncrate.", DefaultSerifFontPath())));
            TGame demo = DemoGame();
            TSceneAssets assets = DemoSceneAssets(DefaultFonts());
            const TScene& yard = demo.Scenes[0];
            out("demo-start.png", WithInterfaceLines(RenderScene(yard, assets, {yard.Start, 0, 0}), skin, font,
                                                   demo.Description, demo.Events[0].Actions[0].Parameter.value_or("")));
            out("demo-machine.png", RenderScene(yard, assets, {{0, 3.3, 10}, -75, 0}));
            out("demo-corner.png", RenderScene(yard, assets, {{-2, 3.3, 2}, 135, -10}));
            out("demo-garden.png", RenderScene(yard, assets, {{0, 3.3, -16}, 20, -8}));
            TScene solved = yard;
            for (TWorldItem& item : solved.Items) {
                if (item.Name == "Iron gate" || item.Name == "Glass crystal") item.Visible = false;
                if (item.Name == "Glowing crystal") item.Visible = true;
            }
            out("demo-solved.png", RenderScene(solved, assets, {{-2, 3.3, -15}, -12, -10}));
            out("demo-map.png", RenderScene(yard, assets, {{0, 90, -7}, 0, -90}));
            out("cellar.png", RenderScene(demo.Scenes[1], assets, {demo.Scenes[1].Start, 0, 0}));
            return 0;
        }
        if (args.size() == 2 && args[0] == "assets") {
            std::vector<TEntry> entries = InterfaceEntries(DefaultFonts());
            for (auto& e : DemoAssetEntries(DefaultFonts())) entries.push_back(std::move(e));
            for (const TEntry& e : entries) {
                fs::create_directories(fs::path(args[1]) / e.Folder);
                WriteFileBytes((fs::path(args[1]) / e.Folder / e.Name).string(), e.Data);
            }
            return 0;
        }
        std::cerr << "usage: vrw-gen preview DIR\n";
        return 2;
    } catch (const EVrwError& e) {
        std::cerr << "vrw-gen: " << e.what() << "\n";
        return 1;
    }
}
