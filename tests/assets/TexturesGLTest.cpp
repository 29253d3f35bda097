// LoadTexture in a headless GL context: the texels OpenGL holds after the upload are the
// pixels ImageMagick reads from the file, and refused images leave the caller's id alone.
#include "assets/Textures.h"
#include "common/Stream.h"
#include "log/Logger.h"
#include "tests/support/Command.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::pair<std::string, std::string>> Boxes;

void RecordBox(const std::string& text, const std::string& caption) {
    Boxes.emplace_back(text, caption);
}

std::string ReadText(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

class TexturesGLTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        if (!HaveProgram(Convert)) GTEST_SKIP() << Convert << " is missing";
        Boxes.clear();
        SetTexturesMessageBox(RecordBox);
        SetProgramLogger(TLogger::Open(Dir / "engine"));
    }
    void TearDown() override {
        SetProgramLogger(nullptr);
        SetTexturesMessageBox(nullptr);
        TGLTest::TearDown();
    }
    // Writes the picture through ImageMagick with options as format ("BMP3", "TGA") into
    // name; returns its bytes.
    TBytes Make(const std::string& options, const std::string& format, const std::string& name) {
        const std::string file = Dir / name;
        EXPECT_TRUE(RunCommand(Convert + " -seed 9 -size 2x4 plasma: -alpha set -channel A " +
                               "-fx '(i+j)/5' +channel -depth 8 " + options + " " + format + ":" +
                               Quoted(file)));
        return ReadFileBytes(file);
    }
    std::string LogText() { return ReadText(Dir / "engine.log"); }

    TTempDir Dir;
};

// 2 x 4 pixels: 24-bit rows are 6 bytes, padded to 8 in the decoded image, and GL is set to
// unpack rows of any length before each upload, so a texture that ignored the padding would
// come out sheared.
TEST_F(TexturesGLTest, UploadsTheImagesPixelsBottomRowFirst) {
    struct TCase {
        const char* Extension;
        const char* Options; // convert options
        const char* Format;
        int Components;
    };
    const TCase cases[] = {
        {".bmp", "-type TrueColor", "BMP3", 3},
        {".BMP", "-type Palette -compress None", "BMP3", 3},
        {".Bmp", "-type TrueColorAlpha", "BMP", 3},
        {".tga", "-type TrueColor", "TGA", 3},
        {".TGA", "-type TrueColorAlpha -orient TopLeft -compress RLE", "TGA", 4},
        {".fnt", "-type TrueColorAlpha", "TGA", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Extension) + " " + c.Options);
        const std::string file = Dir / "picture";
        TMemoryStream stream(Make(c.Options, c.Format, "picture"));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        uint32_t id = 0;
        LoadTexture(c.Extension, stream, id);
        ASSERT_NE(id, 0u);

        GLint bound = 0, components = 0, width = 0, height = 0, alignment = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<uint32_t>(bound), id) << "the new texture stays bound";
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 1) << "the caller's unpack alignment is restored";
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &components);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(components, c.Components);
        ASSERT_EQ(width, 2);
        ASSERT_EQ(height, 4);
        GLint env = 0, minFilter = 0, magFilter = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(env, GL_MODULATE);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);

        TBytes texels(2 * 4 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // ImageMagick's reading, turned bottom row first; three-component textures are opaque.
        TBytes want;
        ASSERT_TRUE(RunCommand(Convert + " " + c.Format + ":" + Quoted(file) +
                                   " -auto-orient -flip -depth 8 " +
                                   (c.Components == 4 ? "rgba:-" : "-alpha off rgb:-"),
                               &want));
        if (c.Components == 3)
            for (size_t i = 8; i-- > 0;) want.insert(want.begin() + 3 * (i + 1), 255);
        EXPECT_EQ(texels, want);
    }
    const std::string log = LogText();
    EXPECT_THAT(log, HasSubstr("MSG : start load tga IN : textures"));
    EXPECT_THAT(log, HasSubstr("MSG : done load tga IN : textures"));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TexturesGLTest, SidesThatAreNotPowersOfTwoAreScaled) {
    TMemoryStream stream(Make("-resize '100x50!' -type TrueColor", "BMP3", "wide.bmp"));
    uint32_t id = 0;
    LoadTexture(".bmp", stream, id);
    ASSERT_NE(id, 0u);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
}

// A bitmap that is refused shows its box; a Targa image fails silently, after its first log
// line; an unknown extension does nothing at all. None of them touches the id.
TEST_F(TexturesGLTest, RefusedImagesLeaveTheIdAsItWas) {
    TBytes bmp = Make("-type TrueColor", "BMP3", "good.bmp");
    TBytes tga = Make("-type TrueColor", "TGA", "good.tga");
    struct TCase {
        const char* Name;
        const char* Extension;
        TBytes Bytes;
        std::vector<std::pair<std::string, std::string>> Boxes;
    };
    const TCase cases[] = {
        {"bitmap one byte short",
         ".bmp",
         TBytes(bmp.begin(), bmp.end() - 1),
         {{"Error reading bitmap data", "BMP Unit"}}},
        {"palette cut short",
         ".BMP",
         [&] {
             TBytes b(bmp.begin(), bmp.begin() + 54);
             b[46] = 16; // 16 colours promised, none there
             return b;
         }(),
         {{"Error reading palette", "BMP Unit"}}},
        {"Targa image one byte short", ".tga", TBytes(tga.begin(), tga.end() - 1), {}},
        {"bitmap bytes named .tga", ".tga", bmp, {}},
        {"unknown extension", ".jpg", bmp, {}},
        {"no dot", "bmp", bmp, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        TMemoryStream stream(c.Bytes);
        uint32_t id = 77;
        LoadTexture(c.Extension, stream, id);
        EXPECT_EQ(id, 77u);
        EXPECT_EQ(Boxes, c.Boxes);
    }
    const std::string log = LogText();
    EXPECT_THAT(log, HasSubstr("start load tga"));
    EXPECT_THAT(log, Not(HasSubstr("done load tga")));
    EXPECT_THAT(log, HasSubstr("BMP: 4 rows of 8 bytes at offset 54 need 32 bytes"));
}

// A scene's textures draw on one budget of decoded pixels: an image beyond what is left makes
// no texture (its object is drawn untextured), says so in the log and shows no message box;
// the next scene starts with a whole budget.
TEST_F(TexturesGLTest, ImagesBeyondTheScenesBudgetMakeNoTexture) {
    const std::string bmp = BitmapBytes(64, 64, Checker({255, 0, 0}, {0, 0, 255}));
    const std::string tga = TargaBytes(64, 64, Checker({0, 255, 0}, {0, 0, 0}));
    const uint64_t bmpBytes = 64 * 64 * 3, tgaBytes = 64 * 64 * 4;
    auto load = [](const std::string& name, const std::string& bytes) {
        TMemoryStream stream(bytes);
        uint32_t id = 0;
        LoadTexture(name.substr(name.rfind('.')), stream, id, name);
        return id;
    };
    StartTextureBudget(bmpBytes + tgaBytes + bmpBytes - 1);
    EXPECT_NE(load("first.bmp", bmp), 0u);
    EXPECT_NE(load("second.tga", tga), 0u);
    EXPECT_EQ(TextureBudgetLeft(), bmpBytes - 1);
    EXPECT_EQ(load("third.bmp", bmp), 0u);
    EXPECT_EQ(load("fourth.tga", tga), 0u);
    EXPECT_TRUE(Boxes.empty());
    const std::string log = LogText();
    EXPECT_THAT(log, HasSubstr("texture \"third.bmp\" is drawn untextured"));
    EXPECT_THAT(log, HasSubstr("texture \"fourth.tga\" is drawn untextured"));
    StartTextureBudget();
    EXPECT_NE(load("third.bmp", bmp), 0u);
}

} // namespace
