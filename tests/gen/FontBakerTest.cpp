// Font pages baked for what a game's texts say: characters beyond the first font get the page
// of their block, with only the characters used; what the font lacks gets no page.
#include "tools/gen/FontBaker.h"

#include "common/Stream.h"
#include "package/DataFile.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Entry(TDataFile& package, const std::string& name) {
    TMemoryStream content;
    EXPECT_GE(package.ReadEntry("gui", name, content), 0) << name;
    return content.Data();
}

} // namespace

TEST(FontBakerTest, AGamesTextsGetThePagesTheirCharactersNeed) {
    TTempDir dir;
    TGamePackage game;
    // Omega and psi (U+03A9, U+03A8), the euro sign (the first font's cell 128), zhe (U+0416)
    // in an item, and two characters DejaVu Sans does not hold.
    game.Set("xml", "game.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><game><startscene>1</startscene>"
             "<description>\xCE\xA9mega \xE2\x82\xACuro \xE6\x97\xA5\xE6\x9C\xAC \xCE\xA8"
             "</description></game>");
    game.Set("items", "1.xml", "<item><id>1</id><name>\xD0\x96</name></item>");
    game.Write(dir / "game.vrw");
    TDataFile package(dir / "game.vrw");

    EXPECT_EQ(BakeGameFont(package, DefaultFontPath()),
              (std::vector<std::string>{"font0300", "font0400"}));
    const std::vector<uint8_t> widths = Entry(package, "font0300.fnt");
    ASSERT_EQ(widths.size(), 256u);
    EXPECT_GT(widths[0xA9], 0);
    EXPECT_GT(widths[0xA8], 0);
    EXPECT_EQ(widths[0xA0], 0) << "a character no text uses";
    EXPECT_GT(Entry(package, "font0400.fnt").at(0x16), 0);

    // An uncompressed 32-bit Targa image of 256 x 256.
    const std::vector<uint8_t> tga = Entry(package, "font0300.tga");
    ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[16], 32);

    // Omega's cell (row 10 from the top, column 9) holds ink, psi's beside it too; a cell no
    // text uses holds none.
    const TBakedFont page = BakeFontPage(DefaultFontPath(), 3, {0x3A9, 0x3A8});
    auto ink = [&](int cell) {
        int count = 0;
        const int left = cell % 16 * 16, top = cell / 16 * 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) count += page.Atlas.At(left + x, top + y).A > 0;
        return count;
    };
    EXPECT_GT(ink(0xA9), 0);
    EXPECT_GT(ink(0xA8), 0);
    EXPECT_EQ(ink(0xA0), 0);
}
