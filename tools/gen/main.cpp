#include "tools/gen/Assets.h"
#include "tools/gen/FontBaker.h"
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
