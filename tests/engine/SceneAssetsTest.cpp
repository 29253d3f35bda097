// The items' textures and sounds as the scene loads and follows them.
#include "common/Stream.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/engine/StartedGame.h"
#include "tests/sound/WavBytes.h"
#include "tests/support/ImageBytes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <set>

namespace {

// A 2 x 2 image of one colour; the lambda ignores the pixel position it is handed.
std::string Bitmap(TRGB c) {
    return BitmapBytes(2, 2, [c](int, int) { return c; });
}

std::string Targa(TRGB c) {
    return TargaBytes(2, 2, [c](int, int) { return c; });
}

// A short 8-bit sound of 2000 samples that climb from 128 to 167 and start again every 40, so the
// data is never silence, wrapped as a RIFF file with a format chunk and a data chunk.
std::string Wav() {
    TBytes samples(2000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(128 + (i % 40));
    TBytes wav = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 8)), Chunk("data", samples)});
    return std::string(wav.begin(), wav.end());
}

std::string Texture(const std::string& bitmap, const std::string& extra = {}) {
    return "<texture><bitmap>" + bitmap + "</bitmap>" + extra + "</texture>";
}

std::string Sound(const std::string& name, const std::string& playing) {
    return "<sound><name>" + name + "</name><playing>" + playing + "</playing></sound>";
}

const std::string White = Glowing({255, 255, 255});

class SceneAssetsTest : public TStartedGameTest {
protected:
    // Reads back the texture id that loading wrote into the item's document. The item index is the
    // zero-based child index, so index 0 is the element with id 1.
    std::string BitmapId(int item) const {
        return WorldState.World->ChildAt(item)->ChildValue("texture/bitmapid");
    }
    TXMLNode& Item(int item) const { return *WorldState.World->ChildAt(item); }
};

} // namespace

// Ids 1, 3 and 4 name red.bmp in three spellings, id 2 names the Targa image, and ids 5 and 6 name
// an image the package lacks. Id 1 also carries a stored bitmapid that loading must overwrite.
TEST_F(SceneAssetsTest, ItemsNamingOneImageShareItsTextureAndTheIdIsWritten) {
    Package.Set("textures", "red.bmp", Bitmap({255, 0, 0}));
    Package.Set("textures", "green.tga", Targa({0, 255, 0}));
    Start(ItemXml(1, "Cube", 0, 0, -5, Texture("red.bmp", "<bitmapid>77</bitmapid>")) +
          ItemXml(2, "Plane", 2, 0, -5, Texture("GREEN.TGA")) +
          ItemXml(3, "Cube", -2, 0, -5, Texture("red.bmp")) +
          ItemXml(4, "Cube", -2, 0, -5, Texture("Red.BMP")) +
          ItemXml(5, "Cube", -2, 0, -5, Texture("missing.bmp")) +
          ItemXml(6, "Cube", -2, 0, -5, Texture("missing.bmp")));
    // Only the first four items have an image, so only their ids have to name live OpenGL
    // textures.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(glIsTexture(static_cast<GLuint>(std::stoul(BitmapId(i)))));
    }
    EXPECT_NE(BitmapId(0), "77") << "a stored id is not kept";
    EXPECT_EQ(BitmapId(2), BitmapId(0)) << "one texture per image";
    EXPECT_EQ(BitmapId(3), BitmapId(0)) << "entry names match without regard to case";
    EXPECT_NE(BitmapId(1), BitmapId(0));
    EXPECT_EQ(BitmapId(4), "0") << "a missing image leaves the item untextured";
    EXPECT_EQ(BitmapId(5), "0");
    // Loading leaves the engine's record of the current texture at 0.
    EXPECT_EQ(WorldState.CurrentTexture, 0);
}

// Sharing changes no pixel: a scene whose items name one image each (each loads its own
// texture, as every item once did) looks exactly like the same scene naming one image for all.
TEST_F(SceneAssetsTest, SharedTexturesDrawTheSamePixelsAsTexturesOfTheirOwn) {
    const std::string checker = TargaBytes(8, 8, [](int x, int y) {
        return (x + y) % 2 ? TRGB{250, 200, 40} : TRGB{30, 60, 200};
    });
    // Six items placed along x from -2.5 to 2.5, cubes and planes in turn. Each is turned
    // differently and has its own texture scale, so the items differ in everything but the image.
    // With shared set, all six name the one entry.
    auto scene = [](bool shared) {
        std::string items;
        for (int i = 0; i < 6; ++i) {
            const std::string image =
                shared ? "checker.tga" : "checker" + std::to_string(i) + ".tga";
            const auto f = static_cast<float>(i);
            items += ItemXml(i + 1, i % 2 ? "Plane" : "Cube", -2.5f + f, 2, -6,
                             ColorXml({120, 120, 120}, {200, 180, 160}, {30, 30, 30}) +
                                 Triple("rotate", 10 * f, 25 * f, 0) +
                                 Texture(image, Triple("scale", 1 + f, 2, 1)));
        }
        return items;
    };
    // Reads the whole framebuffer as RGBA bytes, four per pixel, so comparing two such vectors
    // compares every pixel.
    auto picture = [this] {
        std::vector<uint8_t> pixels(static_cast<size_t>(GL->Width() * GL->Height() * 4));
        glReadPixels(0, 0, GL->Width(), GL->Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Seven copies of the same bytes, so the two scenes differ only in how many entries their
    // items name.
    for (int i = 0; i < 6; ++i)
        Package.Set("textures", "checker" + std::to_string(i) + ".tga", checker);
    Package.Set("textures", "checker.tga", checker);

    Start(scene(false));
    Frames(1);
    const std::vector<uint8_t> own = picture();
    // Keeps two empty pictures from comparing equal: more than 2000 pixels must show the textured
    // items.
    ASSERT_GT(GL->CountPixels([](const TRGBA& c) { return c.R > 100; }), 2000)
        << "the textured items are in the picture";
    std::set<std::string> ownIds;
    for (int i = 0; i < 6; ++i) ownIds.insert(BitmapId(i));
    // Six different ids prove that the first scene loaded one texture per item.
    ASSERT_EQ(ownIds.size(), 6u);
    // The game is freed before the second start, so the shared scene loads its texture anew.
    FreeGame();

    Start(scene(true));
    Frames(1);
    std::set<std::string> sharedIds;
    for (int i = 0; i < 6; ++i) sharedIds.insert(BitmapId(i));
    EXPECT_EQ(sharedIds.size(), 1u);
    EXPECT_TRUE(picture() == own) << "the shared texture changed the picture";
}

TEST_F(SceneAssetsTest, ATexturedItemShowsItsTextureModulatedByItsColour) {
    Package.Set("textures", "red.bmp", Bitmap({255, 0, 0}));
    Start(ItemXml(1, "Cube", 0, 2, -3, White + Texture("red.bmp")) +
          ItemXml(2, "Cube", 1.2f, 2, -3, White));
    Frames(1);
    // The eye starts at (0, 2, 5) looking level, so the cube at (0, 2, -3) covers this pixel.
    // White emission times the red texture leaves red, while the plain white cube at x = 1.2 shows
    // at (480, 240).
    const TRGBA textured = GL->Pixel(320, 240);
    EXPECT_GT(textured.R, 200);
    EXPECT_LT(textured.G, 40);
    const TRGBA plain = GL->Pixel(480, 240);
    EXPECT_GT(plain.G, 200) << "the untextured cube is drawn without the texture";
}

// A PNG stored as a texture (as imports once stored every file) is named in the log, with
// the reason; so is a damaged Targa image.
TEST_F(SceneAssetsTest, ATextureThePlayerCannotReadIsLoggedWithItsName) {
    // Only the eight-byte PNG signature is stored; the cut Targa keeps just its first 20 bytes.
    Package.Set("textures", "photo.png", "\x89PNG\r\n\x1a\n");
    Package.Set("textures", "cut.tga", Targa({0, 0, 255}).substr(0, 20));
    {
        // The block ends the log session before the log file is read below.
        TLogSession log(Dir / "engine");
        Start(ItemXml(1, "Cube", 0, 0, -5, Texture("photo.png")) +
              ItemXml(2, "Cube", 2, 0, -5, Texture("cut.tga")));
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(LogPathBesideProgram(Dir / "engine"));
    const std::string log(bytes.begin(), bytes.end());
    for (const char* expected :
         {"no image reader for \".png\"", "texture \"textures/photo.png\" named by",
          "texture \"textures/cut.tga\" named by"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
}

TEST_F(SceneAssetsTest, SoundsAreSharedByNameAndFollowTheirItemsEveryFrame) {
    Package.Set("soundfx", "hum.wav", Wav());
    Package.Set("soundfx", "broken.wav", "RIFF, but not really");
    Start(ItemXml(1, "Cube", 4, 0, -5, Sound("hum.wav", "false")) +
          ItemXml(2, "Cube", 9, 9, 9, Sound("hum.wav", "false") + "<visible>false</visible>") +
          ItemXml(3, "Cube", 0, 0, -5, Sound("none.wav", "true")) +
          ItemXml(4, "Cube", 0, 0, -5, Sound("broken.wav", "true")) +
          ItemXml(5, "Cube", 0, 0, -5, Sound("missing.wav", "true")));
    ASSERT_EQ(WorldState.Sounds.size(), 1u) << "one object per name; none.wav and bad files none";
    TAlObject& hum = *WorldState.Sounds[0];
    EXPECT_EQ(hum.Name, "hum.wav");
    // Two items name hum.wav, and the first one, at (4, 0, -5), places the shared object; the
    // second stands at (9, 9, 9).
    EXPECT_EQ(hum.Position, (std::array<float, 3>{4, 0, -5})) << "placed at the first item";
    EXPECT_EQ(hum.Looping, 1);
    EXPECT_FALSE(hum.Playing()) << "loading does not start a sound";

    // A hidden item's sound still follows its document, frame by frame.
    Frames(1);
    EXPECT_FALSE(hum.Playing());
    // Child 1 is the hidden item with id 2. Turning its flag on starts the shared sound at the
    // next frame, even though item 1's flag stays false.
    Item(1).SetChildValue("sound/playing", "true");
    Frames(1);
    EXPECT_TRUE(hum.Playing());
    Item(1).SetChildValue("sound/playing", "false");
    Frames(1);
    EXPECT_FALSE(hum.Playing());
}
