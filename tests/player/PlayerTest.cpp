/*
 * Checks the player around the engine: how the package name is derived from the executable and
 * looked up in a folder, how the command line is parsed, and how window messages and held keys
 * become the next frame's steps. It also covers the pause, quit and settings windows, the SDL
 * event translation, message box wrapping, frame pacing and the resize viewport. The loop tests
 * share the global WorldState, so every fixture resets it before and after. Key and mouse messages
 * go through WndProc first, and ReadKeys then turns what is held or tapped into WalkStep,
 * TurnStep, PitchStep and LevelView.
 */
#include "engine/vengine.h"
#include "interface/PauseMenu.h"
#include "interface/guiSaves.h"
#include "logic/vlogic.h"
#include "player/PlayerStart.h"
#include "player/win.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <GL/gl.h>
#include <SDL.h>
#include <fstream>

namespace {

struct TNameCase {
    const char* Executable;
    const char* Package;
};

} // namespace

// Only the last extension of the file name is replaced: "a.b.c" keeps "a.b", a dot in a folder
// name ("/x.d/engine") is ignored, and a name without an extension simply gets ".VRW" appended.
TEST(PackageNameTest, ExtensionOfTheExecutableBecomesVRW) {
    const TNameCase cases[] = {
        {"/usr/games/engine", "engine.VRW"},   {"./mygame", "mygame.VRW"},
        {"/opt/quest/quest.bin", "quest.VRW"}, {"/x/a.b.c", "a.b.VRW"},
        {"/x.d/engine", "engine.VRW"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.Executable);
        EXPECT_EQ(PackageNameFor(c.Executable), c.Package);
    }
}

namespace {

struct TFindCase {
    const char* Name;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    std::string Found;
};

} // namespace

// "Engine.Vrw" beats "engine.vrw" because 'E' (0x45) sorts before 'e' (0x65) in byte order.
// "ENGINE.VRW " with its trailing space is no match, nor is "engine.vrw.bak", and a miss gives an
// empty string.
TEST(PackageNameTest, ExactNameFirstThenAnyLetterCase) {
    const TFindCase cases[] = {
        {"exact", {"engine.VRW"}, {}, "engine.VRW"},
        {"lower case", {"engine.vrw"}, {}, "engine.vrw"},
        {"exact wins over another case",
         {"ENGINE.vrw", "engine.VRW", "engine.vrw"},
         {},
         "engine.VRW"},
        {"several other cases: the first in byte order",
         {"engine.vrw", "Engine.Vrw", "ENGINE.VRW "},
         {},
         "Engine.Vrw"},
        {"missing", {"engine.vrw.bak", "engine"}, {}, ""},
        {"a folder is no package", {}, {"engine.VRW", "engine.vrw"}, ""},
    };
    for (const TFindCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        // The temporary stream writes one byte and closes at the end of the statement, so each
        // file exists before FindPackage runs.
        for (const std::string& f : c.Files) std::ofstream(dir / f) << "x";
        for (const std::string& f : c.Folders) std::filesystem::create_directory(dir / f);
        EXPECT_EQ(FindPackage(dir.Path(), "engine.VRW"), c.Found);
    }
}

namespace {

struct TCommandCase {
    std::vector<const char*> Args;
    TPlayerCommand::TAction Action;
    std::string Package;
    std::optional<TSlot> Load = std::nullopt;
    std::string Scene = {};
};

} // namespace

// A help flag wins wherever it stands, even after a package. Any other unknown option or a second
// package is Wrong, and "-" counts as a package name. --load needs a slot (a number, "quick" or
// "auto"), so "11" and "g.vrw" after it are Wrong; --scene needs a non-empty value.
TEST(PlayerCommandTest, ArgumentsAreOnlyAnAddition) {
    const TSlot three{TSlotKind::Numbered, 3}, quick{TSlotKind::Quick, 0},
        autosave{TSlotKind::Auto, 0};
    const TCommandCase cases[] = {
        {{"engine"}, TPlayerCommand::Play, ""},
        {{"engine", "games/quest.vrw"}, TPlayerCommand::Play, "games/quest.vrw"},
        {{"engine", "--help"}, TPlayerCommand::Help, ""},
        {{"engine", "quest.vrw", "-h"}, TPlayerCommand::Help, ""},
        {{"engine", "--version"}, TPlayerCommand::Version, ""},
        {{"engine", "--fullscreen"}, TPlayerCommand::Wrong, ""},
        {{"engine", "a.vrw", "b.vrw"}, TPlayerCommand::Wrong, ""},
        {{"engine", "-"}, TPlayerCommand::Play, "-"},
        {{"engine", "--load", "3", "g.vrw"}, TPlayerCommand::Play, "g.vrw", three},
        {{"engine", "g.vrw", "--load", "quick"}, TPlayerCommand::Play, "g.vrw", quick},
        {{"engine", "--load", "auto"}, TPlayerCommand::Play, "", autosave},
        {{"engine", "--load"}, TPlayerCommand::Wrong, ""},
        {{"engine", "--load", "11", "g.vrw"}, TPlayerCommand::Wrong, ""},
        {{"engine", "--load", "g.vrw"}, TPlayerCommand::Wrong, ""},
        {{"engine", "--scene", "2", "quest.vrw"}, TPlayerCommand::Play, "quest.vrw", std::nullopt, "2"},
        {{"engine", "quest.vrw", "--scene", "cellar"}, TPlayerCommand::Play, "quest.vrw", std::nullopt, "cellar"},
        {{"engine", "--scene"}, TPlayerCommand::Wrong, ""},
        {{"engine", "--scene", ""}, TPlayerCommand::Wrong, ""},
    };
    for (const TCommandCase& c : cases) {
        SCOPED_TRACE(
            testing::PrintToString(std::vector<std::string>(c.Args.begin(), c.Args.end())));
        // The vector's data() gives argv in the form the parser takes, and its size is argc.
        const TPlayerCommand command =
            ParsePlayerCommand(static_cast<int>(c.Args.size()), c.Args.data());
        EXPECT_EQ(command.Action, c.Action);
        // Package, slot and scene are only compared for Play; for Wrong the command must carry a
        // non-empty Problem for the user.
        if (c.Action == TPlayerCommand::Play) {
            EXPECT_EQ(command.Package, c.Package);
            EXPECT_EQ(command.Load, c.Load);
            EXPECT_EQ(command.Scene, c.Scene);
        }
        if (c.Action == TPlayerCommand::Wrong) {
            EXPECT_FALSE(command.Problem.empty());
        }
    }
}

namespace {

class LoopTest : public testing::Test {
protected:
    void SetUp() override {
        // WorldState is global, so each test starts from a reset one; TearDown resets it again so
        // later suites see no leftovers.
        ResetWorldState();
        // The window remembers a held Escape (its repeats do nothing); let go of it.
        WndProc({TMessageKind::KeyUp, VK_ESCAPE});
    }
    void TearDown() override { ResetWorldState(); }
};

struct TKeyCase {
    // Held lists the key codes marked down before ReadKeys; Walk, Turn and Pitch are the steps
    // expected afterwards, positive for forward, left and up.
    const char* Name;
    std::vector<uint8_t> Held;
    float Walk, Turn, Pitch;
    bool Level;
};

} // namespace

TEST_F(LoopTest, HeldKeysBecomeTheNextFramesSteps) {
    const TKeyCase cases[] = {
        {"nothing", {}, 0, 0, 0, false},
        {"up walks forward", {VK_UP}, 0.2f, 0, 0, false},
        {"down walks backward", {VK_DOWN}, -0.2f, 0, 0, false},
        {"up and down: down is read later", {VK_UP, VK_DOWN}, -0.2f, 0, 0, false},
        {"left turns left", {VK_LEFT}, 0, 0.8f, 0, false},
        {"left and right: right wins", {VK_LEFT, VK_RIGHT}, 0, -0.8f, 0, false},
        {"page up looks up", {VK_PRIOR}, 0, 0, 0.8f, false},
        {"page up and down: down wins", {VK_PRIOR, VK_NEXT}, 0, 0, -0.8f, false},
        {"space levels the view", {VK_SPACE}, 0, 0, 0, true},
        {"walk, turn and look together", {VK_UP, VK_RIGHT, VK_NEXT}, 0.2f, -0.8f, -0.8f, false},
        {"W walks forward", {'W'}, 0.2f, 0, 0, false},
        {"S walks backward", {'S'}, -0.2f, 0, 0, false},
        {"A turns left", {'A'}, 0, 0.8f, 0, false},
        {"D turns right", {'D'}, 0, -0.8f, 0, false},
        {"W and S: S is read later", {'W', 'S'}, -0.2f, 0, 0, false},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetWorldState();
        // Starting the steps at 5 shows that ReadKeys writes every step on each read: with nothing
        // held they must come back 0, not keep the old value.
        WorldState.WalkStep = WorldState.TurnStep = WorldState.PitchStep = 5; // last frame's
        // KeyDown is set directly, skipping WndProc, so only the reading of held keys is tested
        // here.
        for (uint8_t key : c.Held) WorldState.KeyDown[key] = 1;
        ReadKeys();
        EXPECT_EQ(WorldState.WalkStep, c.Walk);
        EXPECT_EQ(WorldState.TurnStep, c.Turn);
        EXPECT_EQ(WorldState.PitchStep, c.Pitch);
        EXPECT_EQ(WorldState.LevelView, c.Level);
        EXPECT_FALSE(WorldState.Quit);
    }
}

// With the main menu up, ReadKeys leaves WalkStep at its 0.2 and ignores the held Left (TurnStep
// stays 0). A press and release of Escape then closes the menu without pausing.
TEST_F(LoopTest, MainMenuFreezesTheStepsAndEscapeClosesIt) {
    WorldState.Gui.MainMenu.Shown = true;
    WorldState.WalkStep = 0.2f;
    WorldState.KeyDown[VK_LEFT] = 1;
    ReadKeys();
    EXPECT_EQ(WorldState.WalkStep, 0.2f);
    EXPECT_EQ(WorldState.TurnStep, 0.0f);
    WndProc({TMessageKind::KeyDown, VK_ESCAPE});
    WndProc({TMessageKind::KeyUp, VK_ESCAPE});
    EXPECT_FALSE(WorldState.Gui.MainMenu.Shown);
    EXPECT_FALSE(GamePaused());
    EXPECT_FALSE(WorldState.Quit);
}

TEST_F(LoopTest, WhileADialogIsOpenTheWorldWaitsAndEscapeLeavesIt) {
    // A non-zero dialog number counts as an open dialog; Up and the right button are sent while it
    // is open.
    WorldState.OpenDialog.Number = 1;
    WndProc({TMessageKind::KeyDown, VK_UP});
    WndProc({TMessageKind::RButtonDown});
    ReadKeys();
    // The held Up does not walk and the right button does not open the main menu while the dialog
    // is open.
    EXPECT_EQ(WorldState.WalkStep, 0.0f);
    EXPECT_FALSE(WorldState.Gui.MainMenu.Shown);
    // Escape held down, repeats and all, leaves the dialog; only a new press pauses.
    WndProc({TMessageKind::KeyDown, VK_ESCAPE});
    // The second KeyDown without a KeyUp is a repeat; it must neither reopen anything nor pause.
    WndProc({TMessageKind::KeyDown, VK_ESCAPE});
    EXPECT_FALSE(DialogOpen());
    EXPECT_FALSE(GamePaused());
    // Up is still held from the earlier KeyDown, so once the dialog is gone the same read walks
    // 0.2.
    ReadKeys();
    EXPECT_EQ(WorldState.WalkStep, 0.2f);
    WndProc({TMessageKind::KeyUp, VK_ESCAPE});
    WndProc({TMessageKind::KeyDown, VK_ESCAPE});
    EXPECT_TRUE(GamePaused());
    EXPECT_FALSE(WorldState.Quit);
}

// KeyDown and KeyUp messages set and clear one entry each, leaving other held keys alone.
TEST_F(LoopTest, KeyMessagesMarkKeysHeldUntilReleased) {
    WndProc({TMessageKind::KeyDown, VK_UP});
    WndProc({TMessageKind::KeyDown, VK_LEFT});
    EXPECT_EQ(WorldState.KeyDown[VK_UP], 1);
    WndProc({TMessageKind::KeyUp, VK_UP});
    EXPECT_EQ(WorldState.KeyDown[VK_UP], 0);
    EXPECT_EQ(WorldState.KeyDown[VK_LEFT], 1);
}

// A key pressed and released between two frames still counts once: a quick tap of Escape
// pauses, a tap of Space levels the view, a tap of Up walks one step. A held key counts on
// every read, as before.
TEST_F(LoopTest, AKeyTappedBetweenFramesIsSeenOnce) {
    // Each key is tapped (down and up) before a single read, then read a second time to show the
    // tap was used only once.
    for (uint8_t key : {VK_SPACE, VK_UP, VK_ESCAPE}) {
        SCOPED_TRACE(int(key));
        ResetWorldState();
        WndProc({TMessageKind::KeyDown, key});
        WndProc({TMessageKind::KeyUp, key});
        ReadKeys();
        EXPECT_EQ(WorldState.LevelView, key == VK_SPACE);
        EXPECT_EQ(WorldState.WalkStep, key == VK_UP ? 0.2f : 0.0f);
        EXPECT_EQ(GamePaused(), key == VK_ESCAPE);
        EXPECT_FALSE(WorldState.Quit);
        // LevelView is cleared by hand so the second read shows whether the tap sets it again.
        WorldState.LevelView = false;
        ReadKeys();
        EXPECT_FALSE(WorldState.LevelView);
        EXPECT_EQ(WorldState.WalkStep, 0.0f);
    }
    ResetWorldState();
    WndProc({TMessageKind::KeyDown, VK_LEFT});
    // A held key, unlike a tap, gives the full turn step on each of three reads and stops once
    // released.
    for (int frame = 0; frame < 3; ++frame) {
        ReadKeys();
        EXPECT_EQ(WorldState.TurnStep, 0.8f);
    }
    WndProc({TMessageKind::KeyUp, VK_LEFT});
    ReadKeys();
    EXPECT_EQ(WorldState.TurnStep, 0.0f);
}

// The timer turns the frames counted over 1500 ms into frames per second and starts
// counting again; another timer id does nothing.
TEST_F(LoopTest, FpsTimerSetsTheText) {
    // Frames over 1500 ms, rounded to the nearest whole number: 2 gives 1.33, so 1; 1 gives 0.67,
    // so 1; 91 gives 60.67, so 61; 4000 gives 2666.67, so 2667.
    const std::pair<int32_t, const char*> cases[] = {{0, "0 FPS"},   {1, "1 FPS"},
                                                     {2, "1 FPS"},   {90, "60 FPS"},
                                                     {91, "61 FPS"}, {4000, "2667 FPS"}};
    for (const auto& [frames, text] : cases) {
        SCOPED_TRACE(frames);
        WorldState.FrameCounter = frames;
        WndProc({TMessageKind::Timer, 1});
        EXPECT_EQ(WorldState.FpsText, text);
        EXPECT_EQ(WorldState.FrameCounter, 0);
    }
    WorldState.FrameCounter = 30;
    // Timer id 2 is not the frame-rate timer, so the counter keeps its 30.
    WndProc({TMessageKind::Timer, 2});
    EXPECT_EQ(WorldState.FrameCounter, 30);
}

TEST_F(LoopTest, PointerIsCountedFromTheBottomOfThePicture) {
    // Mouse.Y is 480 minus the window's y, so y 0 gives 480 and y 479 gives 1; X passes through
    // unchanged at 640 by 480.
    WndProc({TMessageKind::MouseMove, 0, 10, 0});
    EXPECT_EQ(WorldState.Mouse.X, 10);
    EXPECT_EQ(WorldState.Mouse.Y, 480);
    WndProc({TMessageKind::MouseMove, 0, 639, 479});
    EXPECT_EQ(WorldState.Mouse.X, 639);
    EXPECT_EQ(WorldState.Mouse.Y, 1);
    // Releasing the left button leaves no button recorded.
    WndProc({TMessageKind::LButtonUp, 0, 5, 5});
    EXPECT_EQ(WorldState.Mouse.Button, 0);
}

namespace {

class PauseTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        // The menus are built after the base SetUp's reset, since Click needs their buttons and
        // layout.
        BuildMenus();
        BuildVerbMenu();
    }
    // Presses and releases the middle of button index of window w.
    static void Click(TOGLWindow& w, int index) {
        const TOGLButton& b = w.Buttons[static_cast<size_t>(index)];
        // Button coordinates are relative to their window, so the window's X is added to reach the
        // centre of the button.
        WorldState.Mouse.X = w.X + b.X + b.Width / 2;
        // The window and button Y run downward from the top below the title offset, while Mouse.Y
        // runs up from the bottom of the interface, so the centre is mirrored against
        // InterfaceHeight.
        WorldState.Mouse.Y = InterfaceHeight - TitleOffset - (w.Y + b.Y + b.Height / 2);
        // A click is a press followed by a release at the same point; the button acts through
        // InterfacePress and InterfaceRelease as a pair.
        InterfacePress();
        InterfaceRelease();
    }
    static void Escape() {
        WndProc({TMessageKind::KeyDown, VK_ESCAPE});
        WndProc({TMessageKind::KeyUp, VK_ESCAPE});
    }
    TGuiState& Gui() { return WorldState.Gui; }
};

} // namespace

// While paused, a held Up gives no step; after Escape resumes, the same held key walks 0.2 on the
// next read.
TEST_F(PauseTest, EscapePausesTheGameAndEscapeOrResumeGoesOn) {
    Escape();
    EXPECT_TRUE(Gui().PauseMenu.Shown);
    WorldState.KeyDown[VK_UP] = 1;
    ReadKeys();
    EXPECT_EQ(WorldState.WalkStep, 0.0f) << "the world waits";
    Escape();
    EXPECT_FALSE(Gui().PauseMenu.Shown);
    ReadKeys();
    EXPECT_EQ(WorldState.WalkStep, 0.2f);

    Escape();
    Click(Gui().PauseMenu, PauseResume);
    EXPECT_FALSE(Gui().PauseMenu.Shown);

    // Save and Load open their window in the pause menu's place; Escape goes back to the game.
    TTempDir data;
    // Save data is pointed at an empty temporary folder so the slot window starts from a known,
    // empty state; it is unset at the end of the test.
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    Escape();
    Click(Gui().PauseMenu, PauseSave);
    EXPECT_FALSE(Gui().PauseMenu.Shown);
    EXPECT_TRUE(SlotWindowOpen());
    // The slot window replaces the pause menu, but the game counts as paused until Escape closes
    // it.
    EXPECT_TRUE(GamePaused());
    Escape();
    EXPECT_FALSE(GamePaused());
    Escape();
    Click(Gui().PauseMenu, PauseLoad);
    // The load window lists 12 entries: ten numbered slots, the quicksave and the autosave.
    EXPECT_EQ(Gui().Slots.Entries.size(), 12u) << "ten slots, the quicksave and the autosave";
    Escape();
    EXPECT_FALSE(GamePaused());
    EXPECT_FALSE(WorldState.Quit);
    unsetenv("XDG_DATA_HOME");
}

// Escape closes the open verb menu without pausing. With the pause menu's settings window open,
// Escape returns to the pause menu rather than the game.
TEST_F(PauseTest, EscapeClosesTheTopmostWindowFirst) {
    Gui().VerbMenu.Shown = true;
    Escape();
    EXPECT_FALSE(Gui().VerbMenu.Shown);
    EXPECT_FALSE(GamePaused());
    Escape();
    Click(Gui().PauseMenu, PauseSettings);
    EXPECT_TRUE(Gui().SettingsWindow.Shown);
    Escape();
    EXPECT_FALSE(Gui().SettingsWindow.Shown);
    EXPECT_TRUE(Gui().PauseMenu.Shown);
}

// Quitting goes straight through only when the last save is under a minute old (10 s here); never
// saving (-1) or a save two minutes back raises the quit question.
TEST_F(PauseTest, QuitAsksUnlessTheGameWasSavedInTheLastMinute) {
    const struct {
        const char* Name;
        int64_t SavedAgo; // ms; -1: never saved
        bool QuitsAtOnce;
    } cases[] = {
        {"never saved", -1, false},
        {"saved ten seconds ago", 10000, true},
        {"saved two minutes ago", 120000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetWorldState();
        BuildMenus();
        // LastSaveMillis uses the same steady clock as SteadyMillis, so "ago" is a subtraction
        // from now.
        WorldState.LastSaveMillis = c.SavedAgo < 0 ? -1 : SteadyMillis() - c.SavedAgo;
        Escape();
        Click(Gui().PauseMenu, PauseQuit);
        EXPECT_EQ(WorldState.Quit, c.QuitsAtOnce);
        EXPECT_EQ(Gui().QuitQuestion.Shown, !c.QuitsAtOnce);
        if (c.QuitsAtOnce) continue;
        // "Cancel" keeps playing; asked again, "Quit" quits.
        Click(Gui().QuitQuestion, 1);
        EXPECT_FALSE(Gui().QuitQuestion.Shown);
        EXPECT_FALSE(WorldState.Quit);
        // Quit is clicked again without Escape, so the pause menu is still shown after Cancel.
        Click(Gui().PauseMenu, PauseQuit);
        Click(Gui().QuitQuestion, 0);
        EXPECT_TRUE(WorldState.Quit);
    }
}

// The callback counts each change: stats, quieter, three louder clicks (the last two stay capped
// at 100 but still count) and fullscreen make 6. F3 held with a repeat, F11, and Alt+Enter then
// add one each for 9.
TEST_F(PauseTest, SettingsChangeAndAreKeptFromTheWindowAndTheKeys) {
    int kept = 0;
    WorldState.SettingsChanged = [&] { ++kept; };
    // The main menu's "Setup Window" opens the same window.
    OpenMainMenu();
    Click(Gui().MainMenu, MainSetup);
    ASSERT_TRUE(Gui().SettingsWindow.Shown);
    TOGLWindow& settings = Gui().SettingsWindow;
    Click(settings, SettingsStats);
    EXPECT_TRUE(WorldState.ShowStats);
    EXPECT_EQ(settings.Buttons[SettingsStats].Caption, "Frame rate and objects: On");
    // Volume starts at 100, and one quieter step takes it down by 10 to 90.
    Click(settings, SettingsQuieter);
    EXPECT_EQ(WorldState.MasterVolume, 90);
    EXPECT_EQ(settings.Texts[1].Text, "Volume: 90%");
    for (int i = 0; i < 3; ++i) Click(settings, SettingsLouder);
    EXPECT_EQ(WorldState.MasterVolume, 100) << "no louder than as recorded";
    Click(settings, SettingsFullscreen);
    EXPECT_TRUE(WorldState.Fullscreen);
    EXPECT_EQ(kept, 6);
    // F3 and F11 (or Alt+Enter) toggle as the window does; a held key toggles once.
    WndProc({TMessageKind::KeyDown, VK_F3});
    // A repeated F3 KeyDown without a release must not toggle a second time.
    WndProc({TMessageKind::KeyDown, VK_F3});
    WndProc({TMessageKind::KeyUp, VK_F3});
    EXPECT_FALSE(WorldState.ShowStats);
    WndProc({TMessageKind::KeyDown, VK_F11});
    WndProc({TMessageKind::KeyUp, VK_F11});
    EXPECT_FALSE(WorldState.Fullscreen);
    // Alt is held with no KeyUp, so Enter arrives while it is down and toggles fullscreen like
    // F11.
    WndProc({TMessageKind::KeyDown, VK_MENU});
    WndProc({TMessageKind::KeyDown, VK_RETURN});
    EXPECT_TRUE(WorldState.Fullscreen);
    EXPECT_EQ(kept, 9);
}

// In a wide window the picture has bars left and right: a click there reaches nothing (no
// pick, which would need a camera), a click in the picture lands on logical units.
TEST_F(LoopTest, ClicksOnTheBarsDoNothing) {
    // 1920 by 1080 fits a 1440-wide 4:3 picture with 240-pixel bars, so x 100 lies in the left bar
    // and x 1800 past 1680 lies in the right one.
    SetScreenSize(1920, 1080);
    for (const auto& [x, kind] :
         {std::pair{100, TMessageKind::LButtonDown}, std::pair{1800, TMessageKind::RButtonDown}}) {
        WndProc({kind, 0, x, 540});
        EXPECT_EQ(WorldState.Mouse.Button, 0);
        EXPECT_FALSE(WorldState.Gui.MainMenu.Shown);
    }
    // In the picture, (960, 540) maps to (960 - 240) * 640 / 1440 = 320 across and 480 - 540 * 480
    // / 1080 = 240 up, and the right button opens the main menu.
    WndProc({TMessageKind::RButtonDown, 0, 960, 540});
    EXPECT_TRUE(WorldState.Gui.MainMenu.Shown);
    EXPECT_EQ(WorldState.Mouse.X, 320);
    EXPECT_EQ(WorldState.Mouse.Y, 240);
}

namespace {

// Each helper builds a zeroed SDL_Event and fills only the fields TranslateEvent reads for that
// event type.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 event, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

struct TEventCase {
    const char* Name;
    SDL_Event Event;
    bool Passed;
    TMessage Message;
};

} // namespace

// Keys come out as the VK_ numbers the loop reads, such as Up 38, Escape 27, Page Down 34 and F1
// 112, with letters upper case. Keys without a code, the middle button, focus and text events are
// not passed on. Resize data becomes X and Y, and both the close box and SDL_QUIT become Close.
TEST(EventTest, SdlEventsBecomeWindowMessages) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    const TEventCase cases[] = {
        {"up", KeyEvent(SDL_KEYDOWN, SDLK_UP), true, {TMessageKind::KeyDown, 38}},
        {"escape released", KeyEvent(SDL_KEYUP, SDLK_ESCAPE), true, {TMessageKind::KeyUp, 27}},
        {"page down", KeyEvent(SDL_KEYDOWN, SDLK_PAGEDOWN), true, {TMessageKind::KeyDown, 34}},
        {"letters are upper case",
         KeyEvent(SDL_KEYDOWN, SDLK_q),
         true,
         {TMessageKind::KeyDown, 'Q'}},
        {"F1", KeyEvent(SDL_KEYDOWN, SDLK_F1), true, {TMessageKind::KeyDown, 112}},
        {"a key without a code", KeyEvent(SDL_KEYDOWN, SDLK_SLASH), false, {}},
        {"motion", motion, true, {TMessageKind::MouseMove, 0, 12, 34}},
        {"left press",
         MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
         true,
         {TMessageKind::LButtonDown, 0, 1, 2}},
        {"left release",
         MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4),
         true,
         {TMessageKind::LButtonUp, 0, 3, 4}},
        {"right press",
         MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6),
         true,
         {TMessageKind::RButtonDown, 0, 5, 6}},
        {"middle press", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6), false, {}},
        {"resize",
         WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 0),
         true,
         {TMessageKind::Size, 0, 800, 0}},
        {"close box", WindowEvent(SDL_WINDOWEVENT_CLOSE), true, {TMessageKind::Close}},
        {"quit request", quit, true, {TMessageKind::Close}},
        {"focus", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), false, {}},
        {"text", text, false, {}},
    };
    for (const TEventCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMessage m;
        // ASSERT stops the case here so that an unfilled message is never compared.
        ASSERT_EQ(TranslateEvent(c.Event, m), c.Passed);
        if (!c.Passed) continue;
        EXPECT_EQ(m.Kind, c.Message.Kind);
        EXPECT_EQ(m.Param, c.Message.Param);
        EXPECT_EQ(m.X, c.Message.X);
        EXPECT_EQ(m.Y, c.Message.Y);
    }
}

// A message box is as wide as its longest line; long messages are broken at spaces.
TEST(MessageBoxTest, LongLinesBreakAtTheLastSpaceBeforeTheWidth) {
    // With width 10, "one two" (7) breaks before "three four" (exactly 10), and "exactly ten" (11)
    // breaks while "exactly 10" fits. A word longer than the width stands whole on its own line,
    // and existing line breaks are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"short", "short"},
        {"one two three four", "one two\nthree four"},
        {"one two\nthree four", "one two\nthree four"},
        {"a verylongword b", "a\nverylongword\nb"},
        {"exactly ten", "exactly\nten"},
        {"exactly 10", "exactly 10"},
    };
    for (const auto& [text, wrapped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WrapBoxText(text, 10), wrapped);
    }
}

// Times in microseconds; a period of 1000.
TEST(FramePacerTest, AFrameIsDueOncePerPeriodWithoutBursts) {
    // Period 1000 µs. After Start(5) the next frame is due at 1005, so at 500 there are 505 µs
    // left.
    TFramePacer pacer(1000);
    EXPECT_TRUE(pacer.Due(5)) << "the first frame at once";
    pacer.Start(5);
    EXPECT_FALSE(pacer.Due(500));
    EXPECT_EQ(pacer.Remaining(500), 505u);
    EXPECT_TRUE(pacer.Due(1005));
    // Waking 300 late keeps the cadence: the next is due at 2005, not 2305.
    pacer.Start(1305);
    EXPECT_FALSE(pacer.Due(2004));
    EXPECT_TRUE(pacer.Due(2005));
    // A long stall starts afresh instead of drawing the missed frames back to back.
    pacer.Start(9000);
    EXPECT_FALSE(pacer.Due(9500));
    EXPECT_TRUE(pacer.Due(10000));
    // The default period is 16666 µs, about 60 frames a second.
    EXPECT_EQ(TFramePacer::DefaultPeriod, 16666u);
}

// TGLTest supplies the GL context that glGetIntegerv and glGetFloatv need.
class ResizeTest : public TGLTest {};

// The viewport is the largest 4:3 rectangle, centred: 1920 by 1080 gives 1440 wide at x 240, 640
// by 600 gives 480 high at y 60. A zero height gives a 1-by-1 viewport at x 399.
TEST_F(ResizeTest, ResizeSetsTheFourByThreeViewportAndItsProjection) {
    const struct {
        int W, H;
        GLint Viewport[4];
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {640, 600, {0, 60, 640, 480}},
        {800, 0, {399, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " by " << c.H);
        WndProc({TMessageKind::Size, 0, c.W, c.H});
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], c.Viewport[i]) << i;
        GLfloat p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        // The projection uses a 45-degree vertical field, so p[5] is 1/tan(22.5°). p[0] is that
        // divided by the viewport's aspect, which is 0.75 times it for every 4:3 case.
        const float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
        EXPECT_NEAR(p[5], f, 1e-4f);
        EXPECT_NEAR(p[0], f * float(c.Viewport[3]) / float(c.Viewport[2]), 1e-4f);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // Resize must leave the modelview matrix selected for the drawing that follows.
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}
