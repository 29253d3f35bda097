// The generated assets, read back by programs we did not write: ImageMagick for the images,
// sox for the sounds, assimp for the 3DS mesh.
#include "tools/gen/Assets.h"

#include "common/Stream.h"
#include "tests/gen/ToolRun.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Every asset, generated once and written to files for the tools.
class AssetsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new TTempDir;
        std::vector<TEntry> all = InterfaceEntries(DefaultFonts());
        for (TEntry& e : DemoAssetEntries(DefaultFonts())) all.push_back(std::move(e));
        Entries = new std::map<std::string, std::vector<uint8_t>>;
        for (const TEntry& e : all) {
            fs::create_directories(Dir->Path() / e.Folder);
            WriteFileBytes(Path(e.Folder, e.Name), e.Data);
            (*Entries)[e.Folder + "/" + e.Name] = e.Data;
        }
    }
    static void TearDownTestSuite() {
        delete Dir;
        delete Entries;
    }
    static std::string Path(const std::string& folder, const std::string& name) {
        return (Dir->Path() / folder / name).string();
    }
    static const std::vector<uint8_t>& Data(const std::string& key) { return Entries->at(key); }

    static TTempDir* Dir;
    static std::map<std::string, std::vector<uint8_t>>* Entries;
};

TTempDir* AssetsTest::Dir = nullptr;
std::map<std::string, std::vector<uint8_t>>* AssetsTest::Entries = nullptr;

struct TImageCase {
    const char* Folder;
    const char* Name;
    int Width, Height;
    const char* Channels; // as ImageMagick names them
    const char* Compression;
};

const TImageCase ImageCases[] = {
    {"gui", "skin.tga", 256, 256, "srgba", "None"},
    {"gui", "font.tga", 256, 256, "srgba", "None"},
    {"textures", "bricks.bmp", 256, 256, "srgb", "None"},
    {"textures", "crate.bmp", 256, 256, "srgb", "None"},
    {"textures", "sign.bmp", 256, 128, "srgb", "None"},
    {"textures", "grass.tga", 256, 256, "srgb", "None"},
    {"textures", "metal.tga", 128, 128, "srgb", "RLE"},
    {"textures", "tiles.tga", 128, 128, "srgb", "RLE"},
    {"textures", "note.tga", 128, 128, "srgb", "None"},
    {"textures", "fence.tga", 128, 128, "srgba", "None"},
};

int Difference(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int i = 0; i < 4; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// Mean colour difference between column x0 and column x1 (or rows, when across rows).
double LineDifference(const TDecoded& image, int a, int b, bool rows) {
    double sum = 0;
    int n = rows ? image.Width : image.Height;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = rows ? image.At(i, a) : image.At(a, i);
        const uint8_t* q = rows ? image.At(i, b) : image.At(b, i);
        for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
    }
    return sum / n;
}

// A texel rectangle from the interface's texture coordinates: s0..s1 across, t from t0 down
// to t1 (t = 1 is the top row of the picture).
struct TRegion {
    const char* Label;
    double S0, S1, T0, T1;
    int X0() const { return int(std::lround(S0 * 256)); }
    int X1() const { return int(std::lround(S1 * 256)); }
    int Y0() const { return int(std::lround((1 - T0) * 256)); }
    int Y1() const { return int(std::lround((1 - T1) * 256)); }
};

} // namespace

TEST_F(AssetsTest, ImageMagickReadsEveryImageWithItsSizeAndFormat) {
    REQUIRE_PROGRAM(Identify);
    for (const TImageCase& c : ImageCases) {
        SCOPED_TRACE(c.Name);
        TToolRun run = RunTool(std::string(Identify) + " -format '%w %h %z %[channels] %C' " +
                               Quoted(Path(c.Folder, c.Name)));
        ASSERT_EQ(run.Status, 0);
        std::ostringstream expected;
        expected << c.Width << " " << c.Height << " 8 " << c.Channels << " " << c.Compression;
        EXPECT_EQ(run.Output, expected.str());
    }
}

TEST_F(AssetsTest, RepeatedTexturesHaveNoSeam) {
    // The player repeats textures across its primitives: the last column must lead into the
    // first as smoothly as any two neighbouring columns inside the picture, and the same for
    // rows.
    REQUIRE_PROGRAM(Convert);
    for (const char* name : {"bricks.bmp", "grass.tga", "metal.tga", "tiles.tga"}) {
        SCOPED_TRACE(name);
        TDecoded image = DecodeWithImageMagick(Path("textures", name));
        ASSERT_FALSE(image.Rgba.empty());
        for (bool rows : {false, true}) {
            int n = rows ? image.Height : image.Width;
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i)
                inside = std::max(inside, LineDifference(image, i, i + 1, rows));
            EXPECT_LE(LineDifference(image, n - 1, 0, rows), inside) << (rows ? "rows" : "columns");
        }
    }
}

TEST_F(AssetsTest, FenceIsSeeThroughBetweenOpaqueBars) {
    REQUIRE_PROGRAM(Convert);
    TDecoded fence = DecodeWithImageMagick(Path("textures", "fence.tga"));
    ASSERT_FALSE(fence.Rgba.empty());
    int clear = 0, solid = 0;
    for (size_t i = 3; i < fence.Rgba.size(); i += 4) {
        clear += fence.Rgba[i] == 0;
        solid += fence.Rgba[i] == 255;
    }
    const int total = fence.Width * fence.Height;
    EXPECT_GT(clear, total / 3);
    EXPECT_GT(solid, total / 10);
}

TEST_F(AssetsTest, SkinHoldsEveryPieceWhereTheInterfaceCutsIt) {
    REQUIRE_PROGRAM(Convert);
    TDecoded skin = DecodeWithImageMagick(Path("gui", "skin.tga"));
    ASSERT_EQ(skin.Width, 256);
    ASSERT_EQ(skin.Height, 256);
    // The pieces the interface stretches, with the direction of the stretch: they must not
    // change along it, or they smear when a window is larger than the skin.
    const struct {
        TRegion Region;
        bool Across; // stretched across (every row uniform) or down (every column uniform)
    } stretched[] = {
        {{"title middle", 0.5, 0.75, 1, 0.7890625}, true},
        {{"bottom middle", 0.5, 0.75, 0.2109375, 0}, true},
        {{"left border", 0, 0.046875, 0.7890625, 0.2109375}, false},
        {{"right border", 0.9453125, 1, 0.7890625, 0.2109375}, false},
        {{"client area", 0.0703125, 0.3046875, 0.75, 0.5}, true},
        {{"client area", 0.0703125, 0.3046875, 0.75, 0.5}, false},
        {{"panel top", 0.140625, 0.234375, 0.5, 0.421875}, true},
        {{"panel centre", 0.140625, 0.234375, 0.421875, 0.328125}, true},
        {{"panel centre", 0.140625, 0.234375, 0.421875, 0.328125}, false},
        {{"panel left", 0.0625, 0.140625, 0.421875, 0.328125}, false},
        {{"button middle", 0.359375, 0.390625, 0.7421875, 0.546875}, true},
        {{"pressed button middle", 0.484375, 0.515625, 0.7421875, 0.546875}, true},
    };
    for (const auto& s : stretched) {
        SCOPED_TRACE(s.Region.Label);
        const TRegion& r = s.Region;
        int worst = 0;
        for (int y = r.Y0(); y < r.Y1(); ++y)
            for (int x = r.X0(); x < r.X1(); ++x) {
                const uint8_t* first = s.Across ? skin.At(r.X0(), y) : skin.At(x, r.Y0());
                worst = std::max(worst, Difference(skin.At(x, y), first));
            }
        EXPECT_LE(worst, 1);
        // Drawn as the window's body: opaque.
        EXPECT_EQ(skin.At((r.X0() + r.X1()) / 2, (r.Y0() + r.Y1()) / 2)[3], 255);
    }
    // The title and the window's bottom are opaque apart from their rounded corners.
    for (const TRegion& r :
         {TRegion{"title", 0, 1, 1, 0.7890625}, TRegion{"bottom", 0, 1, 0.2109375, 0}}) {
        SCOPED_TRACE(r.Label);
        EXPECT_EQ(skin.At(128, (r.Y0() + r.Y1()) / 2)[3], 255);
        EXPECT_EQ(skin.At(8, (r.Y0() + r.Y1()) / 2)[3], 255);
        EXPECT_LT(skin.At(0, r.Label[0] == 't' ? r.Y0() : r.Y1() - 1)[3], 64) << "rounded corner";
    }
    // Close box and pointer are drawn over other things: opaque inside, clear at the corners.
    const TRegion closeBox{"close box", 0.8125, 0.9375, 0.75, 0.625};
    EXPECT_EQ(skin.At((closeBox.X0() + closeBox.X1()) / 2, (closeBox.Y0() + closeBox.Y1()) / 2)[3],
              255);
    EXPECT_EQ(skin.At(closeBox.X0(), closeBox.Y0())[3], 0);
    const TRegion pointer{"pointer", 0.3125, 0.5625, 0.5, 0.25};
    // Its hot spot is the top-left corner of the region: the arrow's tip is there.
    EXPECT_GE(skin.At(pointer.X0() + 2, pointer.Y0() + 3)[3], 200);
    EXPECT_EQ(skin.At(pointer.X1() - 1, pointer.Y0())[3], 0);
    EXPECT_EQ(skin.At(pointer.X1() - 1, pointer.Y1() - 1)[3], 0);
    // The pressed button must look different from the normal one.
    EXPECT_GT(Difference(skin.At(96, 91), skin.At(128, 91)), 16);
}

TEST_F(AssetsTest, FontGlyphsLieWhereTheGlyphRuleSamplesThem) {
    REQUIRE_PROGRAM(Convert);
    TDecoded atlas = DecodeWithImageMagick(Path("gui", "font.tga"));
    ASSERT_EQ(atlas.Width, 256);
    ASSERT_EQ(atlas.Height, 256);
    const std::vector<uint8_t>& widths = Data("gui/font.fnt");
    ASSERT_EQ(widths.size(), 256u);
    // Bottom row of ink per code, to compare baselines.
    std::vector<int> lowest(256, -1);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("code " + std::to_string(c));
        const int w = widths[c];
        EXPECT_LE(w, 16);
        // The player samples the cell from (16 - w) / 2 to (16 - w) / 2 + w + 0.5 texels.
        const double from = (16 - w) / 2.0, to = from + w + 0.5;
        const int cx = (c % 16) * 16, cy = (c / 16) * 16;
        int outside = 0, ink = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = atlas.At(cx + x, cy + y);
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "glyphs are white";
                if (p[3] == 0) continue;
                ++ink;
                lowest[c] = std::max(lowest[c], y);
                if (x + 1 <= from || x >= to) ++outside;
            }
        EXPECT_EQ(outside, 0) << "ink the glyph rule would cut off";
        if (c < 32 || c == 127) {
            EXPECT_EQ(w, 0);
            EXPECT_EQ(ink, 0);
        } else if (c > 32 && c < 127) {
            EXPECT_GT(ink, 0);
            EXPECT_GT(w, 0);
        }
    }
    // One baseline for all letters, and descenders below it: the cells are read from the top.
    EXPECT_EQ(lowest['A'], lowest['H']);
    EXPECT_EQ(lowest['x'], lowest['H']);
    EXPECT_GT(lowest['g'], lowest['H']);
    EXPECT_GT(lowest['p'], lowest['H']);
    // Captions are centred as if a character took 6 units; the glyph rule adds one after each.
    double sum = 0;
    const std::string sample = "What do you want to do? Inventory About Quit Look Use Get Talk";
    for (char ch : sample) sum += widths[static_cast<uint8_t>(ch)] + 1;
    EXPECT_NEAR(sum / static_cast<double>(sample.size()), 6.0, 1.0);
}

TEST_F(AssetsTest, SoxReadsEverySoundWithItsFormat) {
    REQUIRE_PROGRAM(Soxi);
    const struct {
        const char* Name;
        int Channels, Rate, Bits;
        double MinSeconds, MaxSeconds;
    } cases[] = {
        {"hum.wav", 1, 22050, 16, 1.0, 1.0},
        {"door.wav", 1, 22050, 16, 0.8, 2.0},
        {"chime.wav", 2, 22050, 16, 0.4, 1.5},
        {"wind.wav", 1, 22050, 8, 0.5, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Quoted(Path("soundfx", c.Name));
        auto ask = [&](const char* option) {
            TToolRun run = RunTool(std::string(Soxi) + " " + option + " " + file);
            EXPECT_EQ(run.Status, 0);
            return run.Output;
        };
        EXPECT_EQ(std::stoi(ask("-c")), c.Channels);
        EXPECT_EQ(std::stoi(ask("-r")), c.Rate);
        EXPECT_EQ(std::stoi(ask("-b")), c.Bits);
        EXPECT_THAT(ask("-e"), HasSubstr(c.Bits == 8 ? "Unsigned" : "Signed"));
        double seconds = std::stod(ask("-D"));
        EXPECT_GE(seconds, c.MinSeconds);
        EXPECT_LE(seconds, c.MaxSeconds);
        EXPECT_LT(Data(std::string("soundfx/") + c.Name).size(), 100000u) << "short effects";
    }
}

TEST_F(AssetsTest, HumLoopsWithoutAClick) {
    // The hum plays looped: its last sample must lead into its first like any two neighbours.
    REQUIRE_PROGRAM(Sox);
    TToolRun raw = RunTool(std::string(Sox) + " " + Quoted(Path("soundfx", "hum.wav")) +
                           " -t raw -e signed -b 16 -");
    ASSERT_EQ(raw.Status, 0);
    std::vector<int16_t> s(raw.Output.size() / 2);
    std::memcpy(s.data(), raw.Output.data(), s.size() * 2);
    ASSERT_GT(s.size(), 1000u);
    int step = 0;
    for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), step);
}

TEST_F(AssetsTest, AssimpReadsTheCrateWithItsMaterials) {
    REQUIRE_PROGRAM(Assimp);
    TToolRun run =
        RunTool(std::string(Assimp) + " info " + Quoted(Path("3ds", "crate.3ds")) + " 2>/dev/null");
    ASSERT_EQ(run.Status, 0);
    auto field = [&](const std::string& name) {
        std::istringstream in(run.Output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
        return std::string("missing");
    };
    // One object with a wooden body (6 faces of 4 corners) and two iron bands; assimp splits
    // it by material.
    EXPECT_THAT(field("Meshes"), testing::MatchesRegex(" *2"));
    EXPECT_THAT(field("Materials"), testing::MatchesRegex(" *2"));
    EXPECT_THAT(field("Vertices"), testing::MatchesRegex(" *72"));
    EXPECT_THAT(field("Faces"), testing::MatchesRegex(" *36"));
    // Centred on its origin, as the player's collision box is centred on the item.
    EXPECT_THAT(run.Output,
                testing::ContainsRegex("Center point +\\(0\\.000000 0\\.000000 0\\.000000\\)"));
    EXPECT_THAT(run.Output, HasSubstr("'CrateWood'"));
    EXPECT_THAT(run.Output, HasSubstr("'Iron'"));
    EXPECT_THAT(run.Output, HasSubstr("Texture Refs:\n    'crate.bmp'"));
    EXPECT_TRUE(Entries->count("textures/crate.bmp"));
}

namespace {

std::vector<std::string> Items(const std::string& line) {
    std::vector<std::string> items;
    std::istringstream in(line);
    for (std::string item; in >> item;) items.push_back(item);
    return items;
}

std::string Unquoted(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return s;
}

} // namespace

TEST_F(AssetsTest, SignFollowsTheMilkShapeAsciiLayout) {
    // No third-party reader takes MilkShape's text form, so the file is walked here the way
    // the mesh reader walks it: headings, counted blocks of lines, and items by position.
    const std::vector<uint8_t>& data = Data("3ds/sign.txt");
    std::vector<std::string> lines;
    std::istringstream in(std::string(data.begin(), data.end()));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    size_t at = 0;
    auto next = [&]() -> const std::string& {
        static const std::string none;
        return at < lines.size() ? lines[at++] : none;
    };
    auto heading = [&](const std::string& name) {
        while (at + 1 < lines.size() && lines[at].rfind(name, 0) != 0) ++at;
        EXPECT_LT(at + 1, lines.size()) << name << " missing, or the text's last line";
        return std::stoi(next().substr(name.size()));
    };
    const int frames = heading("Frames: ");
    EXPECT_GE(frames, 2);
    EXPECT_EQ(heading("Frame: "), 1);

    struct TMesh {
        int Material;
        std::vector<int> Bones;
    };
    std::vector<TMesh> meshes(heading("Meshes: "));
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (TMesh& mesh : meshes) {
        std::vector<std::string> head = Items(Unquoted(next()));
        ASSERT_EQ(head.size(), 3u) << "name without blanks, flags, material index";
        mesh.Material = std::stoi(head[2]);
        const int vertices = std::stoi(next());
        for (int i = 0; i < vertices; ++i) {
            std::vector<std::string> v = Items(next());
            ASSERT_EQ(v.size(), 7u);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], std::stof(v[1 + k]));
                hi[k] = std::max(hi[k], std::stof(v[1 + k]));
            }
            mesh.Bones.push_back(std::stoi(v[6]));
        }
        const int normals = std::stoi(next());
        for (int i = 0; i < normals; ++i) ASSERT_EQ(Items(next()).size(), 3u);
        const int triangles = std::stoi(next());
        EXPECT_GT(triangles, 0);
        for (int i = 0; i < triangles; ++i) {
            std::vector<std::string> t = Items(next());
            ASSERT_EQ(t.size(), 8u);
            for (int k = 1; k <= 3; ++k) EXPECT_LT(std::stoi(t[k]), vertices);
            for (int k = 4; k <= 6; ++k) EXPECT_LT(std::stoi(t[k]), normals);
        }
    }
    const int materials = heading("Materials: ");
    for (int m = 0; m < materials; ++m) {
        next(); // name
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Items(next()).size(), 4u);
        next(), next(), next();
        std::string map = Unquoted(next());
        next();
        if (!map.empty()) {
            EXPECT_TRUE(Entries->count("textures/" + map)) << map;
        }
    }
    std::vector<std::string> bones;
    const int boneCount = heading("Bones: ");
    for (int b = 0; b < boneCount; ++b) {
        std::string name = Unquoted(next()), parent = Unquoted(next());
        EXPECT_TRUE(parent.empty() || std::find(bones.begin(), bones.end(), parent) != bones.end())
            << "parent of " << name << " must come first";
        bones.push_back(name);
        EXPECT_EQ(Items(next()).size(), 7u);
        for (int keys = 0; keys < 2; ++keys) {
            const int count = std::stoi(next());
            EXPECT_GE(count, 1) << name;
            for (int k = 0; k < count; ++k) {
                std::vector<std::string> key = Items(next());
                ASSERT_EQ(key.size(), 4u);
                EXPECT_LE(std::stof(key[0]), frames + 1);
            }
        }
    }
    EXPECT_GE(boneCount, 2);
    for (const TMesh& mesh : meshes) {
        EXPECT_LT(mesh.Material, materials);
        for (int b : mesh.Bones) EXPECT_TRUE(b >= -1 && b < boneCount);
    }
    // Centred on its origin, as the player's collision box is centred on the item.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lo[k], -hi[k], 1e-4) << "axis " << k;
}
