// The interface drawn in a headless GL context from a synthetic skin and font, and its mouse
// handling. The skin is a gradient whose red is 256 s and whose green is 256 t, so a drawn
// pixel tells which texture coordinate it sampled; glyphs are blue with the code in their red.
#include "interface/gui.h"
#include "engine/vengine.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "tests/support/GLContext.h"
#include "tests/support/GamePackage.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <GL/gl.h>
#include <array>
#include <cmath>
#include <gmock/gmock.h>

namespace {

// Glyph widths: 6 for "A", 8 for "B", 0 for byte 1, 4 for every other code. Even widths keep
// each glyph's box on whole texels of its cell.
std::array<uint8_t, 256> FontWidths() {
    std::array<uint8_t, 256> widths;
    widths.fill(4);
    widths['A'] = 6;
    widths['B'] = 8;
    widths[1] = 0;
    return widths;
}

// The page of U+0300..U+03FF holds only omega (U+03A9), 6 wide.
std::array<uint8_t, 256> GreekWidths() {
    std::array<uint8_t, 256> widths{};
    widths[0xA9] = 6;
    return widths;
}

// Each cell is blue (green too on further pages) with its code as red; only the glyph's box,
// centred in the cell, is opaque.
std::string FontAtlas(const std::array<uint8_t, 256>& widths = FontWidths(), uint8_t green = 0) {
    // Rows are stored from the bottom, cells counted from the top.
    auto code = [](int x, int y) { return (255 - y) / 16 * 16 + x / 16; };
    return TargaBytes(
        256, 256,
        [&](int x, int y) {
            return TRGB{static_cast<uint8_t>(code(x, y)), green, 255};
        },
        [&](int x, int y) {
            const int w = widths[static_cast<size_t>(code(x, y))];
            const int left = (16 - w) / 2;
            return uint8_t{x % 16 >= left && x % 16 < left + w ? uint8_t{255} : uint8_t{0}};
        });
}

// Interface position (x right, y down) of the pointer, as the pointer record holds it.
void PointAt(int32_t x, int32_t y) {
    WorldState.Mouse.X = x;
    WorldState.Mouse.Y = 574 - y;
}

class GuiDrawTest : public TGLTest {
protected:
    void SetUp() override {
        TGLTest::SetUp();
        if (IsSkipped()) return;
        TGamePackage package;
        package.Set("gui", "skin.tga", TargaBytes(256, 256, [](int x, int y) {
                        return TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0};
                    }));
        package.Set("gui", "font.tga", FontAtlas());
        const std::array<uint8_t, 256> widths = FontWidths();
        package.Set("gui", "font.fnt", std::string(widths.begin(), widths.end()));
        const std::array<uint8_t, 256> greek = GreekWidths();
        package.Set("gui", "font0300.tga", FontAtlas(greek, 255));
        package.Set("gui", "font0300.fnt", std::string(greek.begin(), greek.end()));
        package.Write(Dir / "game.vrw");
        WorldState.Package = std::make_unique<TDataFile>(Dir / "game.vrw");
        Game = TXMLStringReader(package.Entries[{"xml", "game.xml"}]).Parse();
        WorldState.Game = Game->FindChild("game");
        WorldState.InterfaceOn = true;
        BuildInterface();
        BuildVerbMenu();
        // The pointer out of the way, in the bottom-right corner.
        WorldState.Mouse = {620, 2, 0};
        // A window of its own to draw: the verb menu's record, emptied.
        TOGLWindow& w = WorldState.Gui.VerbMenu;
        w = TOGLWindow();
        InitWindow(w, 100, 200, 150, 240);
        w.Alpha = 1.0f;
    }
    void Draw() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawInterface();
        glFinish();
    }
    // The test window's top-left corner in the overlay: (100, 574 - 200).
    static constexpr int Left = 100, Top = 374;

    TTempDir Dir;
    std::unique_ptr<TXMLNode> Game;
};

// One quad as the tables give it: x and y ranges relative to the window (y negative
// downwards), s and t ranges; the probe is a point inside it that nothing else covers.
struct TPiece {
    const char* Name;
    float X0, X1, Y0, Y1, S0, S1, T0, T1;
    float ProbeX, ProbeY;
};

// The colour the gradient skin shows where the piece is probed.
void ExpectSampled(const TGLContext& gl, int left, int top, const TPiece& p) {
    SCOPED_TRACE(p.Name);
    const float s = p.S0 + (p.ProbeX - p.X0) / (p.X1 - p.X0) * (p.S1 - p.S0);
    const float t = p.T0 + (p.ProbeY - p.Y0) / (p.Y1 - p.Y0) * (p.T1 - p.T0);
    const TRGBA c = gl.Pixel(left + static_cast<int>(std::floor(p.ProbeX)),
                             top + static_cast<int>(std::floor(p.ProbeY)));
    EXPECT_NEAR(c.R, s * 256, 6) << c;
    EXPECT_NEAR(c.G, t * 256, 6) << c;
    EXPECT_EQ(c.B, 0) << c;
}

} // namespace

TEST_F(GuiDrawTest, WindowPiecesAreCutFromTheSkinWhereTheTableSays) {
    Draw();
    const float W = 240, H = 150;
    const TPiece pieces[] = {
        {"title left", 0, 63, 0, -27, 0, 0.5f, 1, 0.7890625f, 31.5f, -13.5f},
        {"title middle", 63, W - 32, 0, -27, 0.5f, 0.75f, 1, 0.7890625f, 140.5f, -13.5f},
        {"title right, beside the close box", W - 32, W, 0, -27, 0.75f, 1, 1, 0.7890625f, W - 28.5f,
         -13.5f},
        {"left border", 0, 6, -27, 27 - H, 0, 0.046875f, 0.7890625f, 0.2109375f, 3.5f, -75.5f},
        {"bottom left", 0, 63, 27 - H, -H, 0, 0.5f, 0.2109375f, 0, 31.5f, -140.5f},
        {"bottom middle", 63, W - 32, 27 - H, -H, 0.5f, 0.75f, 0.2109375f, 0, 140.5f, -140.5f},
        {"bottom right", W - 32, W, 27 - H, -H, 0.75f, 1, 0.2109375f, 0, W - 16.5f, -140.5f},
        {"right border", W - 7, W, -27, 27 - H, 0.9453125f, 1, 0.7890625f, 0.2109375f, W - 3.5f,
         -75.5f},
        {"client area", 6, W - 7, -25, 25 - H, 0.0703125f, 0.3046875f, 0.75f, 0.5f, 120.5f, -75.5f},
        {"close box", W - 22, W - 6, -8, -24, 0.8125f, 0.9375f, 0.75f, 0.625f, W - 14.5f, -16.5f},
    };
    for (const TPiece& p : pieces) ExpectSampled(*GL, Left, Top, p);
    // The window covers exactly its rectangle: 240 x 150 from (100, 374) down.
    const TRGBA none{0, 0, 0, 0};
    EXPECT_EQ(GL->Pixel(Left - 1, Top - 75), none);
    EXPECT_NE(GL->Pixel(Left, Top - 75), none);
    EXPECT_NE(GL->Pixel(Left + 239, Top - 75), none);
    EXPECT_EQ(GL->Pixel(Left + 240, Top - 75), none);
    EXPECT_EQ(GL->Pixel(Left + 120, Top), none);
    EXPECT_NE(GL->Pixel(Left + 120, Top - 1), none);
    EXPECT_NE(GL->Pixel(Left + 120, Top - 150), none);
    EXPECT_EQ(GL->Pixel(Left + 120, Top - 151), none);
}

TEST_F(GuiDrawTest, PanelsKeepTheirBordersAndButtonsShowWhetherPressed) {
    TOGLWindow& w = WorldState.Gui.VerbMenu;
    AddPanel(w, 30, 40, 50, 100);
    AddButton(w, 20, 100, "", 30, 60).Shown = true;
    TOGLButton& pressed = AddButton(w, 140, 100, "", 30, 60);
    pressed.Shown = pressed.Pressed = true;
    Draw();
    const TPiece pieces[] = {
        // The panel's nine quads: corners, edges and middle.
        {"panel top left", 30, 40, -40, -50, 0.0625f, 0.140625f, 0.5f, 0.421875f, 35.5f, -45.5f},
        {"panel top", 40, 120, -40, -50, 0.140625f, 0.234375f, 0.5f, 0.421875f, 80.5f, -45.5f},
        {"panel middle", 40, 120, -50, -80, 0.140625f, 0.234375f, 0.421875f, 0.328125f, 80.5f,
         -65.5f},
        {"panel right", 120, 130, -50, -80, 0.234375f, 0.3125f, 0.421875f, 0.328125f, 125.5f,
         -65.5f},
        {"panel bottom right", 120, 130, -80, -90, 0.234375f, 0.3125f, 0.328125f, 0.25f, 125.5f,
         -85.5f},
        // Buttons: a left end, a stretched middle and a right end.
        {"button left", 20, 26, -100, -130, 0.3203125f, 0.359375f, 0.7421875f, 0.546875f, 23.5f,
         -115.5f},
        {"button middle", 26, 74, -100, -130, 0.359375f, 0.390625f, 0.7421875f, 0.546875f, 50.5f,
         -115.5f},
        {"button right", 74, 80, -100, -130, 0.390625f, 0.4296875f, 0.7421875f, 0.546875f, 77.5f,
         -115.5f},
        {"pressed left", 140, 146, -100, -130, 0.4453125f, 0.484375f, 0.7421875f, 0.546875f, 143.5f,
         -115.5f},
        {"pressed middle", 146, 194, -100, -130, 0.484375f, 0.515625f, 0.7421875f, 0.546875f,
         170.5f, -115.5f},
        {"pressed right", 194, 200, -100, -130, 0.515625f, 0.5546875f, 0.7421875f, 0.546875f,
         197.5f, -115.5f},
    };
    for (const TPiece& p : pieces) ExpectSampled(*GL, Left, Top, p);
}

// Glyphs are drawn at their widths with one unit between them, in the colour of their cell.
TEST_F(GuiDrawTest, TextAdvancesByEachGlyphsWidthPlusOne) {
    WorldState.MessageText = "A\x01"
                             "B\xff";
    Draw();
    auto at = [&](int x) { return GL->Pixel(x, 38); };
    auto ink = [&](int x) { return at(x).B > 100; };
    // "A" (6 wide) at 10 to 15, then one unit; the empty glyph takes only its unit; "B" (8
    // wide) at 18 to 25; byte 255 (4 wide), the last cell of the bottom row, at 27 to 30.
    for (int x : {10, 12, 15}) EXPECT_TRUE(ink(x)) << x;
    EXPECT_EQ(at(12).R, 'A');
    for (int x : {9, 16, 17}) EXPECT_FALSE(ink(x)) << x;
    for (int x : {18, 21, 25}) EXPECT_TRUE(ink(x)) << x;
    EXPECT_EQ(at(21).R, 'B');
    EXPECT_FALSE(ink(26));
    EXPECT_TRUE(ink(28));
    EXPECT_EQ(at(28).R, 255);
    EXPECT_FALSE(ink(31));
    // 16 units high from the line's position.
    EXPECT_TRUE(GL->Pixel(12, 30).B > 100);
    EXPECT_TRUE(GL->Pixel(12, 45).B > 100);
    EXPECT_FALSE(GL->Pixel(12, 29).B > 100);
    EXPECT_FALSE(GL->Pixel(12, 46).B > 100);
}

// UTF-8 text: omega from the page of its block, the euro sign from the first font's
// Windows-1252 cell (128), and a character no page holds as a white box 8 wide, after which
// the pen goes on.
TEST_F(GuiDrawTest, EachCharacterIsDrawnFromItsPageOrAsABox) {
    WorldState.MessageText = "\xCE\xA9\xE2\x82\xAC\xE6\x97\xA5"
                             "A";
    Draw();
    auto at = [&](int x) { return GL->Pixel(x, 38); };
    // Omega (6 wide) at 10 to 15, from the page: green.
    EXPECT_EQ(at(12).R, 0xA9);
    EXPECT_EQ(at(12).G, 255);
    EXPECT_LT(at(16).B, 100);
    // The euro sign (4 wide) at 17 to 20.
    EXPECT_EQ(at(18).R, 128);
    EXPECT_EQ(at(18).G, 0);
    // The box at 22 to 29: its sides lit, its inside empty.
    for (int x : {23, 28}) EXPECT_EQ(at(x).R + at(x).G + at(x).B, 3 * 255) << x;
    for (int x : {22, 25, 26, 29}) EXPECT_EQ(at(x).R + at(x).G + at(x).B, 0) << x;
    // "A" after it, at 31 to 36.
    EXPECT_EQ(at(33).R, 'A');
}

// Captions are centred by their width in the font and cut with "..." where they would leave
// their button; a pressed caption moves one unit right and down.
TEST_F(GuiDrawTest, CaptionsAreCentredByTheirWidthAndCutToFit) {
    TOGLWindow& w = WorldState.Gui.VerbMenu;
    AddButton(w, 60, 50, "CCCCCCC", 32, 32).Shown = true;
    TOGLButton& pressed = AddButton(w, 160, 50, "CCC", 32, 75);
    pressed.Shown = pressed.Pressed = true;
    Draw();
    auto firstInk = [&](int from, int to, int row) {
        for (int x = from; x < to; ++x)
            if (GL->Pixel(x, row).B > 100) return x - Left;
        return -1;
    };
    auto lastInk = [&](int from, int to, int row) {
        for (int x = to; x > from; --x)
            if (GL->Pixel(x, row).B > 100) return x - Left;
        return -1;
    };
    auto lowestInk = [&](int column) {
        for (int y = 0; y < 480; ++y)
            if (GL->Pixel(column, y).B > 100) return y - Top;
        return 1;
    };
    // 24 units of room hold "C..." (4 glyphs of 5 units): 20 units, 6 in from each side.
    EXPECT_EQ(firstInk(Left + 40, Left + 110, Top - 64), 66);
    EXPECT_EQ(lastInk(Left + 40, Left + 110, Top - 64), 66 + 20 - 2);
    // Centred in its 32-unit height: (32 - 16) / 2 = 8 units down.
    EXPECT_EQ(lowestInk(Left + 67), -74);
    // (75 - 15) / 2 = 30 units in, plus one.
    EXPECT_EQ(firstInk(Left + 160, Left + 235, Top - 64), 191);
    EXPECT_EQ(lowestInk(Left + 192), -75);
}

TEST_F(GuiDrawTest, ThePointerIsDrawnFromItsTopLeftCorner) {
    WorldState.Mouse = {200, 300, 0};
    WorldState.Gui.VerbMenu.Shown = false;
    Draw();
    ExpectSampled(*GL, 200, 300,
                  {"pointer", 0, 32, 0, -32, 0.3125f, 0.5625f, 0.5f, 0.25f, 16.5f, -16.5f});
    ExpectSampled(*GL, 200, 300,
                  {"pointer's tip", 0, 32, 0, -32, 0.3125f, 0.5625f, 0.5f, 0.25f, 1.5f, -1.5f});
    EXPECT_EQ(GL->Pixel(199, 290), (TRGBA{0, 0, 0, 0}));
    EXPECT_EQ(GL->Pixel(210, 300), (TRGBA{0, 0, 0, 0}));
}

TEST_F(GuiDrawTest, TheMainMenuHidesTheVerbMenuAndDrawsItsChildrenOnTop) {
    TGuiState& gui = WorldState.Gui;
    gui.MainMenu.Shown = true;
    gui.InventoryWindow.Shown = true;
    gui.InventoryWindow.Alpha = 1.0f;
    Draw();
    EXPECT_FALSE(gui.VerbMenu.Shown);
    // The main menu at (300, 260) at its alpha of 0.6 over black.
    const TRGBA title = GL->Pixel(400, 300);
    EXPECT_NEAR(title.R, 0.6 * 0.5451 * 256, 6) << title;
    EXPECT_NEAR(title.G, 0.6 * 0.8945 * 256, 6) << title;
    // The inventory window (150, 150, 200 x 310) covers the main menu's title where they
    // overlap: right of its slots its client area shows alone.
    ExpectSampled(*GL, 150, 424,
                  {"inventory client over the main menu", 6, 193, -25, -285, 0.0703125f, 0.3046875f,
                   0.75f, 0.5f, 188.5f, -123.5f});
}

namespace {

// Mouse handling needs no drawing: a window at (100, 100), 200 x 150, with one button.
class GuiPressTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        Window = TOGLWindow();
        InitWindow(Window, 100, 100, 150, 200);
        TOGLButton& b = AddButton(Window, 20, 40, "Go", 30, 50);
        b.OnRelease = [](TOGLButton&) { ++Released; };
        Released = 0;
    }
    void TearDown() override { ResetWorldState(); }
    bool Press(int32_t x, int32_t y) {
        PointAt(x, y);
        return WindowPress(Window);
    }

    TOGLWindow Window;
    static int Released;
};

int GuiPressTest::Released = 0;

enum class TOutcome { Outside, Inside, Closed, Dragged, Pressed };

struct TPressCase {
    int32_t X, Y; // interface position
    TOutcome Outcome;
};

} // namespace

// Every test is strict: a press exactly on an edge is outside.
TEST_F(GuiPressTest, HitTestsAreStrict) {
    const TPressCase cases[] = {
        {100, 180, TOutcome::Outside}, {101, 180, TOutcome::Inside},  {299, 180, TOutcome::Inside},
        {300, 180, TOutcome::Outside}, {200, 100, TOutcome::Outside}, {200, 101, TOutcome::Inside},
        {200, 249, TOutcome::Inside},  {200, 250, TOutcome::Outside}, {200, 102, TOutcome::Dragged},
        {200, 125, TOutcome::Dragged}, {200, 126, TOutcome::Inside},  {279, 109, TOutcome::Closed},
        {293, 123, TOutcome::Closed},  {278, 109, TOutcome::Dragged}, {279, 108, TOutcome::Dragged},
        {294, 123, TOutcome::Dragged}, {279, 124, TOutcome::Dragged}, {120, 150, TOutcome::Inside},
        {121, 141, TOutcome::Pressed}, {169, 169, TOutcome::Pressed}, {170, 150, TOutcome::Inside},
        {150, 140, TOutcome::Inside},  {150, 170, TOutcome::Inside},
    };
    for (const TPressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        SetUp();
        const bool taken = Press(c.X, c.Y);
        EXPECT_EQ(taken, c.Outcome != TOutcome::Outside);
        EXPECT_EQ(!Window.Shown, c.Outcome == TOutcome::Closed);
        EXPECT_EQ(WorldState.Gui.Dragging, c.Outcome == TOutcome::Dragged);
        EXPECT_EQ(Window.Buttons[0].Pressed, c.Outcome == TOutcome::Pressed);
    }
}

TEST_F(GuiPressTest, AReleaseRunsThePressedButtonOnce) {
    Press(130, 150);
    EXPECT_EQ(WorldState.Gui.LastPressedIndex, 0);
    InterfaceRelease();
    EXPECT_EQ(Released, 1);
    InterfaceRelease();
    EXPECT_EQ(Released, 1);
    // A hidden button still takes a press and runs on release.
    Window.Buttons[0].Shown = false;
    Press(130, 150);
    InterfaceRelease();
    EXPECT_EQ(Released, 2);
    // Moving off the button while held, inside the window, lets it go.
    Press(130, 150);
    Press(200, 200);
    InterfaceRelease();
    EXPECT_EQ(Released, 2);
}

TEST_F(GuiPressTest, TheTitleBarDragsTheWindowAnywhere) {
    Press(150, 110);
    // The held button keeps pressing as the pointer moves: 400 right and 300 down.
    Press(550, 410);
    EXPECT_EQ(Window.X, 500);
    EXPECT_EQ(Window.Y, 400);
    Press(600, 600);
    EXPECT_EQ(Window.X, 550);
    EXPECT_EQ(Window.Y, 590);
    InterfaceRelease();
    EXPECT_FALSE(WorldState.Gui.Dragging);
    Press(700, 700);
    EXPECT_EQ(Window.X, 550);
}

TEST_F(GuiPressTest, TheCloseBoxHidesTheWindowAndPressesNothing) {
    Window.Buttons[0].X = 270; // under the close box
    Window.Buttons[0].Y = 5;
    EXPECT_TRUE(Press(285, 115));
    EXPECT_FALSE(Window.Shown);
    EXPECT_FALSE(Window.Buttons[0].Pressed);
    InterfaceRelease();
    EXPECT_EQ(Released, 0);
    EXPECT_FALSE(Press(130, 150)) << "a hidden window takes no press";
}

TEST_F(GuiPressTest, ChildrenTakeThePressFirst) {
    TOGLWindow child;
    InitWindow(child, 110, 130, 100, 100);
    AddButton(child, 10, 30, "", 30, 40);
    AddChild(Window, child);
    Press(130, 170);
    EXPECT_TRUE(child.Buttons[0].Pressed);
    EXPECT_FALSE(Window.Buttons[0].Pressed);
    child.Shown = false;
    Press(130, 150);
    EXPECT_TRUE(Window.Buttons[0].Pressed);
}
