// The interface's windows laid out with the demo game's font: every caption fits its button
// or window and overlaps no other, and windows opened at the pointer stay on the screen.
#include "common/Stream.h"
#include "engine/vengine.h"
#include "interface/gui.h"
#include "logic/constevents.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "xml/xml.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Rectangle with its top-left corner at X, Y; the right edge X + W and the bottom edge Y + H lie
// just outside it, as Overlap and Inside treat them.
struct TBox {
    int32_t X, Y, W, H;
};

// Strict comparisons, so boxes that only share an edge do not overlap: {0, 0, 10, 10} and {10, 0,
// 5, 5} give 10 < 10, which is false.
bool Overlap(const TBox& a, const TBox& b) {
    return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

// Inclusive on every side, so a box equal to outer counts as inside it.
bool Inside(const TBox& inner, const TBox& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H;
}

class LayoutTest : public testing::Test {
protected:
    // Both globals are reset first so nothing from an earlier test leaks in. The demo font's 256
    // width bytes, one per character code, go into the font table before BuildMenus and
    // BuildVerbMenu, so the menus are laid out with the demo's widths.
    void SetUp() override {
        ResetWorldState();
        ResetVerbNames();
        const std::filesystem::path demo =
            std::filesystem::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";
        // GTEST_SKIP in SetUp skips the test body too, so a build without the demo package passes
        // these tests.
        if (!std::filesystem::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
        TDataFile package(demo.string());
        TMemoryStream widths;
        // A negative result from ReadEntry fails the setup. The entry must then be exactly 256
        // bytes long before it is copied.
        ASSERT_GE(package.ReadEntry("gui", "font.fnt", widths), 0);
        ASSERT_EQ(widths.Data().size(), size_t{256});
        std::copy(widths.Data().begin(), widths.Data().end(), WorldState.Gui.Font.Widths.begin());
        BuildMenus();
        BuildVerbMenu();
    }
    // Resets the same globals again so the built menus and verb names do not carry into the next
    // test.
    void TearDown() override {
        ResetWorldState();
        ResetVerbNames();
    }

    // Captions against their buttons, each other and the window's frame; shown buttons
    // against each other and the frame.
    static void ExpectTidy(const TOGLWindow& w, const std::string& name) {
        SCOPED_TRACE(name);
        // Captions may use x from 6 up to Width - 7 and the whole height. For example, Width 200
        // allows 6 to 193.
        const TBox client{6, 0, w.Width - 13, w.Height};
        const std::vector<TCaptionBox> boxes = CaptionBoxes(w);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const TCaptionBox& c = boxes[i];
            SCOPED_TRACE("\"" + c.Text + "\"");
            const TBox box{c.X, c.Y, c.Width, c.Height};
            EXPECT_TRUE(Inside(box, client));
            // A button's caption must stay on its button, with 2 px kept clear at each side.
            if (c.Button) {
                EXPECT_TRUE(Inside(
                    box, {c.Button->X + 2, c.Button->Y, c.Button->Width - 4, c.Button->Height}));
            } else if (c.Y < 27) {
                EXPECT_LE(c.X + c.Width, w.Width - 22) << "runs under the close box";
            }
            // Each pair of captions is compared once, since j starts after i.
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(
                    Overlap(box, {boxes[j].X, boxes[j].Y, boxes[j].Width, boxes[j].Height}))
                    << "overlaps \"" << boxes[j].Text << "\"";
            // A button's caption lies on its own button by design, so only free captions are
            // checked against the buttons.
            if (c.Button) continue;
            for (const TOGLButton& b : w.Buttons) {
                if (b.Shown) {
                    EXPECT_FALSE(Overlap(box, {b.X, b.Y, b.Width, b.Height}))
                        << "lies on button \"" << b.Caption << "\"";
                }
            }
        }
        // Hidden buttons are ignored. Shown ones must fit below the 27-row title bar and 2 px
        // above the bottom, for example {6, 27, 187, 71} in a 200 by 100 window.
        for (size_t i = 0; i < w.Buttons.size(); ++i) {
            const TOGLButton& a = w.Buttons[i];
            if (!a.Shown) continue;
            const TBox box{a.X, a.Y, a.Width, a.Height};
            EXPECT_TRUE(Inside(box, {6, 27, w.Width - 13, w.Height - 27 - 2}))
                << "button \"" << a.Caption << "\" leaves the client area";
            for (size_t j = i + 1; j < w.Buttons.size(); ++j) {
                const TOGLButton& b = w.Buttons[j];
                if (b.Shown) {
                    EXPECT_FALSE(Overlap(box, {b.X, b.Y, b.Width, b.Height}))
                        << "buttons \"" << a.Caption << "\" and \"" << b.Caption << "\"";
                }
            }
        }
    }
    // The window must fit across OverlayWidth, and its vertical span must fit in the OverlayHeight
    // rows that end at InterfaceHeight - TitleOffset.
    static void ExpectOnScreen(const TOGLWindow& w, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_GE(w.X, 0);
        EXPECT_LE(w.X + w.Width, OverlayWidth);
        EXPECT_GE(w.Y, InterfaceHeight - TitleOffset - OverlayHeight);
        EXPECT_LE(w.Y + w.Height, InterfaceHeight - TitleOffset);
    }
};

} // namespace

// Fills the inventory before OpenInventoryList so the inventory window holds both entries. It also
// puts the long name into the verb menu and the short one into the main menu's selected-item slot.
// Then it checks every window.
TEST_F(LayoutTest, NoCaptionOfAnyWindowOverlapsAnotherOrLeavesItsButton) {
    TGuiState& gui = WorldState.Gui;
    // A long inventory entry, selected: the inventory slot and the verb menu name it.
    WorldState.Inventory = std::make_unique<TXMLNode>("Inventory");
    for (const char* name : {"Brass key", "A lantern with a cracked glass and a bent handle"}) {
        TXMLNode& entry = WorldState.Inventory->AddNewChild("item");
        entry.AddNewChild("Id", "7");
        entry.AddNewChild("Name", name);
    }
    OpenInventoryList();
    VerbNames[VerbInventory] = "A lantern with a cracked glass and a bent handle";
    gui.VerbMenu.Buttons[VerbInventory].Caption = VerbNames[VerbInventory];
    gui.MainMenu.Buttons[MainSelectedItem].Caption = "Brass key";
    ExpectTidy(gui.MainMenu, "main menu");
    ExpectTidy(gui.AboutBox, "about box");
    ExpectTidy(gui.InventoryWindow, "inventory");
    ExpectTidy(gui.VerbMenu, "verb menu");
    ExpectTidy(gui.PauseMenu, "pause menu");
    ExpectTidy(gui.SettingsWindow, "settings");
    ExpectTidy(gui.QuitQuestion, "quit question");
    // The captions that used to be too wide are whole now.
    for (const TCaptionBox& c : CaptionBoxes(gui.VerbMenu)) {
        if (c.Button && c.Button->Index != VerbInventory) {
            EXPECT_EQ(c.Text, c.Button->Caption);
        }
    }
}

TEST_F(LayoutTest, WindowsOpenedNearAnEdgeLieWhollyOnTheScreen) {
    TGuiState& gui = WorldState.Gui;
    // The pointer record: y counted up from the bottom.
    const struct { int32_t X, Y; } corners[] = {{0, 480}, {639, 480}, {0, 1}, {639, 1}, {320, 240}};
    for (const auto& p : corners) {
        SCOPED_TRACE(testing::Message() << "pointer at " << p.X << ", " << p.Y);
        // The pointer's y counts up, so it is turned into the menu's y with OverlayHeight +
        // VerbMenuOffset - y before the menu opens.
        OpenVerbMenu(p.X, OverlayHeight + VerbMenuOffset - p.Y);
        ExpectOnScreen(gui.VerbMenu, "verb menu");
    }
    // Where it fits, it opens where it always did: at the pointer.
    EXPECT_EQ(gui.VerbMenu.X, 320);
    EXPECT_EQ(gui.VerbMenu.Y, OverlayHeight + VerbMenuOffset - 240);

    OpenMainMenu();
    for (TOGLButton& b : gui.MainMenu.Buttons)
        if (b.Index == MainAbout) b.OnRelease(b);
    OpenInventoryList();
    for (const TOGLWindow* w : {&gui.MainMenu, &gui.AboutBox, &gui.InventoryWindow, &gui.PauseMenu,
                                &gui.SettingsWindow, &gui.QuitQuestion})
        ExpectOnScreen(*w, "a menu");
}
