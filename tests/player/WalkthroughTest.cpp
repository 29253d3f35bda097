// The demo game played from start to end as a player plays it, under a private X server: find
// the brass key, look at it and take it, select it in the inventory, talk with the gardener
// (his advice goes away once given and brings up the cellar) and follow him down, walk up the
// cellar's steps back into the courtyard as it was left and on up to the locked gate, use the
// key on it, then take the glass crystal in the garden behind and set it on the pedestal. Each step
// is checked in the window's pixels and in the log, and the sounds the events start are heard in
// OpenAL Soft's wave writer. The kit's main regression test.
//
// The walk steers by what it sees: items are found by their colours and clicked where they
// show, walks end where a collision stops the player. Mesh items (the crate, the signpost)
// are not needed on the way.
#include "tests/support/EngineSession.h"

#include <algorithm>
#include <csignal>
#include <gmock/gmock.h>
#include <optional>

using namespace vrwtest;
using testing::HasSubstr;

namespace {

struct TPoint {
    int X = 0, Y = 0; // window pixels, y counted from the top
};

using TPixelTest = std::function<bool(const TRGBA&)>;

bool Brass(const TRGBA& c) {
    return c.R > 140 && 2 * c.G > c.R && 3 * c.B < c.G;
}
bool Glass(const TRGBA& c) {
    return c.B > 170 && c.B > c.R + 60 && c.G > c.R;
}
// The pedestal's stone; the mortar between bricks is as grey but too thin to hold a block.
bool Stone(const TRGBA& c) {
    const int high = std::max({c.R, c.G, c.B}), low = std::min({c.R, c.G, c.B});
    return high - low < 24 && c.R > 70 && c.R < 210;
}
// A window's close box, at the verb menu's and the inventory window's opacity.
bool CloseBoxRed(const TRGBA& c) {
    return c.R > 180 && c.G < 130 && c.B < 120;
}
// The gardener's red coat.
bool Coat(const TRGBA& c) {
    return c.R > 140 && c.G < 60 && c.B < 60;
}
bool TextWhite(const TRGBA& c) {
    return c.R > 200 && c.G > 200 && c.B > 200;
}

// The scene's part of the picture: the interface lines (objects drawn, frame rate, message,
// status) change on their own.
constexpr int SceneTop = 100, SceneBottom = 420;

// Where the pixels that pass test lie, on average, within rows [top, bottom); none when fewer
// than least do.
std::optional<TPoint> Centroid(const TShot& shot, const TPixelTest& test, int least, int top = 0,
                               int bottom = SceneBottom) {
    long sx = 0, sy = 0, n = 0;
    for (int y = top; y < bottom && y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            if (test(shot.At(x, y))) sx += x, sy += y, ++n;
    if (n < least) return std::nullopt;
    return TPoint{static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

int CountIn(const TShot& shot, const TPixelTest& test, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += test(shot.At(x, y));
    return n;
}

// The centre of a size x size block of pixels that all pass test, the one nearest the
// picture's middle column, searched on a grid; none when there is no such block.
std::optional<TPoint> FindBlock(const TShot& shot, const TPixelTest& test, int size) {
    // Counts of passing pixels above and left of each point, so that a block costs four
    // look-ups.
    const int w = shot.Width + 1;
    std::vector<int> sum(static_cast<size_t>(w * (shot.Height + 1)), 0);
    auto at = [&](int x, int y) -> int& { return sum[static_cast<size_t>(y * w + x)]; };
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + test(shot.At(x, y));
    std::optional<TPoint> best;
    for (int y = SceneTop; y + size <= SceneBottom; y += 4)
        for (int x = 0; x + size <= shot.Width; x += 4) {
            const int n = at(x + size, y + size) - at(x, y + size) - at(x + size, y) + at(x, y);
            if (n < size * size) continue;
            const TPoint centre{x + size / 2, y + size / 2};
            if (!best || std::abs(centre.X - 320) < std::abs(best->X - 320)) best = centre;
        }
    return best;
}

// Whether two pictures show the same scene (the player has not moved).
bool SameScene(const TShot& a, const TShot& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Width == 0) return false;
    int differ = 0;
    for (int y = SceneTop; y < SceneBottom; ++y)
        for (int x = 0; x < a.Width; ++x) differ += !(a.At(x, y) == b.At(x, y));
    return differ < a.Width * (SceneBottom - SceneTop) / 200;
}

// The message line: MessageText is drawn 30 to 46 units above the picture's bottom.
std::vector<bool> MessageInk(const TShot& shot) {
    std::vector<bool> ink;
    for (int y = 434; y < 450; ++y)
        for (int x = 0; x < shot.Width; ++x) ink.push_back(TextWhite(shot.At(x, y)));
    return ink;
}

// The verb menu's buttons by verb (the middle of each, in the menu): Cancel, Look, Use, Get,
// Talk, Use Inventory Item. The menu is 240 x 118 and opens 4 units above the pointer, moved
// in where it would leave the screen.
constexpr TPoint VerbButton[] = {{204, 74}, {34, 44}, {90, 44}, {146, 44}, {204, 44}, {90, 74}};
enum { Cancel, Look, Use, Get, Talk, UseInventoryItem };
TPoint VerbMenuAt(TPoint pointer) {
    return {std::min(pointer.X, 640 - 240), std::clamp(pointer.Y - 4, 0, 480 - 118)};
}

// The dialog window: its topic buttons one under another in the middle, "Bye" at the right
// below them, its close box at the top right (window at 80, 6 on the screen, 480 wide).
TPoint TopicButton(int row) {
    return {320, 222 + 29 * row};
}
constexpr TPoint DialogCloseBox{546, 17};

// The wave writer's recording: 16-bit stereo frames at 44100 Hz after a "data" chunk header.
constexpr int Rate = 44100;

std::string WaveConfig(const fs::path& out) {
    return "drivers=wave\nsample-type=int16\nchannels=stereo\nfrequency=44100\ndither=false\n"
           "[wave]\nfile=" +
           out.string() + "\n";
}

class WalkthroughTest : public TEngineSession {
protected:
    // Starts the demo, from a save when load names a slot.
    void StartDemo(const std::string& load = {}) {
        const fs::path demo = fs::path(VRW_BINARY_DIR) / "demo" / "demo.vrw";
        if (!fs::exists(demo)) GTEST_SKIP() << "no demo package at " << demo;
        if (!fs::exists(Dir.Path() / "demo.vrw")) fs::copy_file(demo, Dir.Path() / "demo.vrw");
        std::ofstream(Dir.Path() / "alsoft.conf") << WaveConfig(Recording());
        std::vector<std::string> env = Env();
        env.push_back("ALSOFT_CONF=" + (Dir.Path() / "alsoft.conf").string());
        std::vector<std::string> args = {Program.string(), "demo.vrw"};
        if (!load.empty()) args.insert(args.begin() + 1, {"--load", load});
        // Each session's log starts afresh.
        fs::remove(Dir.Path() / "engine.log");
        Engine.Start(args, Dir.Path(), env, Dir.Path() / "engine.out");
        ASSERT_TRUE(WaitFor([&] {
            return (EngineWindow = FindWindowNamed(Display, DemoTitle)) != 0;
        })) << ReadText(Dir.Path() / "engine.out");
    }
    fs::path Recording() const { return Dir.Path() / "sound.wav"; }

    bool LogHas(const std::string& text) {
        return WaitFor([&] { return Log().find(text) != std::string::npos; });
    }
    // A picture once the screen shows what ready looks for.
    TShot ShotWhen(const std::function<bool(const TShot&)>& ready) {
        TShot shot;
        WaitFor([&] { return ready(shot = Shot()); });
        return shot;
    }
    void Click(TPoint p, const char* button = "1") {
        Xdotool({"mousemove", "--sync", std::to_string(p.X), std::to_string(p.Y), "click", button});
    }
    // Clicks the world item shown at p: the log names it and the verb menu opens there (its
    // close box shows 240 - 14 units to the right of the menu's left edge).
    void PickAt(TPoint p, const std::string& name) {
        const size_t before = Log().size();
        Click(p);
        ASSERT_TRUE(WaitFor([&] {
            return Log().find("picked " + name + " (id ", before) != std::string::npos;
        })) << "the click at "
            << p.X << ", " << p.Y << " did not pick " << name << "\n"
            << Log().substr(before);
        // The close box's upper part, between the arms of its cross.
        const TPoint menu = VerbMenuAt(p);
        const TPoint closeBox{menu.X + 226, menu.Y + 11};
        {
            EXPECT_TRUE(WaitFor([&] {
                return CountIn(Shot(), CloseBoxRed, closeBox.X - 1, closeBox.Y - 1, closeBox.X + 2,
                               closeBox.Y + 2) > 6;
            })) << "no verb menu at the pointer";
        }
        PickedAt = p;
    }
    // Presses a verb of the menu the last pick opened.
    void ChooseVerb(int verb) {
        const TPoint menu = VerbMenuAt(PickedAt);
        Click({menu.X + VerbButton[verb].X, menu.Y + VerbButton[verb].Y});
    }
    // Waits until the verb's log line shows the event's text, and until the message line
    // shows a new text.
    void ExpectMessage(const std::string& line) {
        EXPECT_TRUE(LogHas(line)) << Log();
        const std::vector<bool> before = LastMessage;
        const TShot shot = ShotWhen([&](const TShot& s) {
            const std::vector<bool> ink = MessageInk(s);
            return ink != before && std::count(ink.begin(), ink.end(), true) > 60;
        });
        LastMessage = MessageInk(shot);
        EXPECT_NE(LastMessage, before) << "the message line did not change for: " << line;
    }
    // The inventory window's close box (its upper part).
    static int InventoryCloseBox(const TShot& s) {
        return CountIn(s, CloseBoxRed, 335, 66, 338, 69);
    }
    // Right-click, "Inventory", the first slot: the inventory entry named name is selected.
    // (That the main menu closed again shows in the next pick, which an open menu prevents.)
    void SelectFirstInventoryEntry(const std::string& name) {
        Click({320, 240}, "3");
        Click({422, 298});
        const TShot list = ShotWhen([](const TShot& s) { return InventoryCloseBox(s) > 6; });
        EXPECT_GT(InventoryCloseBox(list), 6) << "no inventory window";
        EXPECT_GT(CountIn(list, TextWhite, 160, 88, 330, 110), 20) << "the first slot is empty";
        EXPECT_EQ(CountIn(list, TextWhite, 160, 113, 330, 135), 0) << "a second entry is listed";
        Screenshot("inventory");
        Click({245, 98});
        EXPECT_TRUE(LogHas("selected " + name + " (item-events ")) << Log();
        EXPECT_TRUE(WaitFor([&] { return InventoryCloseBox(Shot()) < 3; }))
            << "the inventory window stays open";
    }
    // Holds key until the player stands still: against a collideable item a held walk is
    // undone every frame, so the picture stops changing.
    void WalkUntilStopped(const std::string& key = "Up") {
        const TShot start = Shot();
        Xdotool({"keydown", key});
        const bool stopped = WaitFor([&] {
            const TShot a = Shot();
            std::this_thread::sleep_for(250ms);
            return !SameScene(a, start) && SameScene(a, Shot());
        });
        Xdotool({"keyup", key});
        ASSERT_TRUE(stopped) << "the walk never came to a stop";
    }
    // Holds key until found finds something in the picture; returns where.
    std::optional<TPoint>
    TurnUntil(const std::string& key,
              const std::function<std::optional<TPoint>(const TShot&)>& found) {
        Xdotool({"keydown", key});
        WaitFor([&] { return found(Shot()).has_value(); });
        Xdotool({"keyup", key});
        // The turn goes on for a frame or two after the look: take a still picture.
        std::this_thread::sleep_for(200ms);
        return found(Shot());
    }
    // The recording's length so far, in frames.
    int64_t RecordedFrames() const {
        const std::string wav = ReadText(Recording());
        const size_t data = wav.find("data");
        if (data == std::string::npos) return 0;
        return static_cast<int64_t>(wav.size() - data - 8) / 4;
    }
    void Screenshot(const std::string& name) {
        if (!OnPath("import")) return;
        ++Shots;
        const std::string number = (Shots < 10 ? "0" : "") + std::to_string(Shots);
        const fs::path file = fs::path(VRW_BINARY_DIR) / "tests" / "player" /
                              ("walkthrough-" + number + "-" + name + ".png");
        RunCommand({"/usr/bin/import", "-window", "root", "-crop", "640x480+0+0", file.string()},
                   Env(), Dir.Path());
    }

    // From the open gate: the crystal behind it taken and set on the pedestal, which ends the
    // game; beforeChime is the recording's length as the crystal is set.
    void FinishTheGame(int64_t& beforeChime) {
        // Behind the gate: look down a little, turn left to the crystal in the grass and take it.
        for (int i = 0; i < 10; ++i) {
            Xdotool({"key", "Next"});
            std::this_thread::sleep_for(120ms);
        }
        const std::optional<TPoint> crystal = TurnUntil("Left", [](const TShot& s) {
            std::optional<TPoint> c = Centroid(s, Glass, 150);
            return c && c->X > 120 && c->X < 500 ? c : std::nullopt;
        });
        ASSERT_TRUE(crystal) << "the crystal is not in view";
        PickAt(*crystal, "Glass crystal");
        ChooseVerb(Get);
        ExpectMessage("Get Glass crystal: event 14: You pick up the glass crystal.");
        EXPECT_TRUE(WaitFor([&] { return !Centroid(Shot(), Glass, 20); })) << "the crystal stays";

        // The used key's entry is blank now: the crystal is listed first.
        SelectFirstInventoryEntry("Glass crystal");

        // Back right to the pedestal, and the crystal set on it: it glows, and a chime rings.
        const std::optional<TPoint> pedestal = TurnUntil("Right", [](const TShot& s) {
            std::optional<TPoint> b = FindBlock(s, Stone, 24);
            return b && b->X > 140 && b->X < 460 ? b : std::nullopt;
        });
        ASSERT_TRUE(pedestal) << "the pedestal is not in view";
        PickAt(*pedestal, "Stone pedestal");
        beforeChime = RecordedFrames();
        ChooseVerb(UseInventoryItem);
        ExpectMessage("Use Glass crystal on Stone pedestal: event 15: The crystal settles into the "
                      "pedestal and glows. A chime rings out - well done!");
        EXPECT_TRUE(WaitFor([&] { return Centroid(Shot(), Glass, 100).has_value(); }))
            << "no glowing crystal";
    }

    TPoint PickedAt;
    std::vector<bool> LastMessage;
    int Shots = 0;
};

// The loudest sample of the recording between two frame positions.
int Peak(const std::string& wav, int64_t from, int64_t to) {
    const size_t data = wav.find("data");
    if (data == std::string::npos) return -1;
    const size_t start = data + 8 + static_cast<size_t>(std::max<int64_t>(from, 0)) * 4;
    const size_t end = std::min(wav.size(), data + 8 + static_cast<size_t>(to) * 4);
    int peak = 0;
    for (size_t i = start; i + 1 < end; i += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) |
                                                 static_cast<uint8_t>(wav[i + 1]) << 8);
        peak = std::max(peak, std::abs(int{sample}));
    }
    return peak;
}

} // namespace

TEST_F(WalkthroughTest, PlaysTheDemoFromStartToEnd) {
    StartDemo();
    if (IsSkipped()) return;
    ASSERT_TRUE(LogHas("inittexturesandobjects finished")) << ReadText(Dir.Path() / "engine.out");
    // The pointer out of the way, over the sky.
    Xdotool({"mousemove", "--sync", "600", "150"});

    // The courtyard: the gate ahead, the key on the right, the welcome on the message line.
    ExpectMessage("start event 1: Welcome to Mossgate! Click things to act on them; right-click "
                  "opens the menu.");
    const TShot first =
        ShotWhen([](const TShot& s) { return Centroid(s, Brass, 100).has_value(); });
    Screenshot("start");
    const std::optional<TPoint> key = Centroid(first, Brass, 100);
    ASSERT_TRUE(key) << "the brass key is not in view";

    // Look at the key, then take it: it leaves the scene.
    PickAt(*key, "Brass key");
    Screenshot("verbs");
    ChooseVerb(Look);
    ExpectMessage("Look Brass key: event 2: A small brass key, warm from the sun.");
    PickAt(*key, "Brass key");
    ChooseVerb(Get);
    ExpectMessage("Get Brass key: event 3: You take the brass key.");
    EXPECT_TRUE(WaitFor([&] { return !Centroid(Shot(), Brass, 10); })) << "the key is still there";

    SelectFirstInventoryEntry("Brass key");

    // The gardener: his advice is given once and then goes, bringing the cellar up in its
    // place; he leads the way down.
    const std::optional<TPoint> gardener = Centroid(Shot(), Coat, 100);
    ASSERT_TRUE(gardener) << "the gardener is not in view";
    PickAt(*gardener, "Gardener");
    ChooseVerb(Talk);
    EXPECT_TRUE(LogHas("dialog 1 (The gardener) opened")) << Log();
    EXPECT_TRUE(LogHas("dialog 1 offers: Who are you? | Any advice?")) << Log();
    EXPECT_TRUE(WaitFor([&] {
        return CountIn(Shot(), CloseBoxRed, DialogCloseBox.X - 1, DialogCloseBox.Y - 1,
                       DialogCloseBox.X + 2, DialogCloseBox.Y + 2) > 6;
    })) << "no dialog window";
    Screenshot("dialog");
    Click(TopicButton(1));
    EXPECT_TRUE(LogHas("dialog 1, \"Any advice?\": Keys lie where nobody looks")) << Log();
    EXPECT_TRUE(LogHas("dialog 1 offers: Who are you? | Show me the cellar.")) << Log();
    Click(TopicButton(0));
    EXPECT_TRUE(LogHas("dialog 1, \"Who are you?\": I keep this courtyard")) << Log();
    Screenshot("answer");
    Click(TopicButton(1));
    ExpectMessage("start event 18: A damp cellar. The steps ahead lead back up.");
    EXPECT_TRUE(LogHas("dialog 1 closed")) << Log();
    Screenshot("cellar");

    // Up the cellar's steps: the courtyard comes back as it was left (the key stays taken),
    // with its welcome.
    Xdotool({"keydown", "Up"});
    EXPECT_TRUE(LogHas("goto scene 1")) << Log();
    Xdotool({"keyup", "Up"});
    ExpectMessage("start event 1: Welcome to Mossgate!");
    const TShot back = ShotWhen([](const TShot& s) { return Centroid(s, Coat, 100).has_value(); });
    EXPECT_FALSE(Centroid(back, Brass, 10)) << "the key is back in the courtyard";

    // Up to the gate, which stops the player, and the key used on it: the gate swings open
    // with the door's creak.
    WalkUntilStopped();
    Screenshot("gate");
    PickAt({320, 240}, "Iron gate");
    const int64_t beforeDoor = RecordedFrames();
    ChooseVerb(UseInventoryItem);
    ExpectMessage("Use Brass key on Iron gate: event 4: The key turns with a creak, and the gate "
                  "swings open.");
    Screenshot("open");
    // The same click now reaches the wall at the garden's far end.
    PickAt({320, 240}, "North wall");
    ChooseVerb(Cancel);
    std::this_thread::sleep_for(1500ms);
    const int64_t afterDoor = RecordedFrames();

    int64_t beforeChime = 0;
    FinishTheGame(beforeChime);
    if (HasFatalFailure()) return;
    Screenshot("end");
    std::this_thread::sleep_for(1200ms);
    const int64_t afterChime = RecordedFrames();

    // The open gate no longer holds the player back: a level walk ends in the garden.
    Xdotool({"key", "space"});
    WalkUntilStopped();
    // Escape pauses, and again goes on; "Quit" in the pause menu asks, as nothing was saved.
    Xdotool({"key", "Escape"});
    Screenshot("paused");
    Xdotool({"key", "Escape"});
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Engine.Running());
    QuitThroughThePauseMenu();
    ASSERT_TRUE(Engine.Wait()) << "still running after the pause menu's Quit";
    EXPECT_EQ(Engine.ExitCode(), 0) << ReadText(Dir.Path() / "engine.out");
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("MSG : Terminating Application IN : Finalization\r\n"));
    const size_t at = log.find("MSG : player at ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream where(log.substr(at + 16));
    float x = 0, y = 0, z = 0;
    where >> x >> y >> z;
    EXPECT_LT(z, -14.5f) << "the player is not behind the gate";

    // What the wave writer heard: the machine's hum from the start, then the door and the
    // chime each well above what was heard the second before.
    const std::string wav = ReadText(Recording());
    EXPECT_GT(Peak(wav, Rate / 2, 2 * Rate), 100) << "no hum";
    const int quietBeforeDoor = Peak(wav, beforeDoor - Rate, beforeDoor);
    const int door = Peak(wav, beforeDoor, afterDoor);
    EXPECT_GT(door, 3000);
    EXPECT_GT(door, 3 * quietBeforeDoor) << "the door is not heard over the hum";
    const int quietBeforeChime = Peak(wav, beforeChime - Rate, beforeChime);
    const int chime = Peak(wav, beforeChime, afterChime);
    EXPECT_GT(chime, 3000);
    EXPECT_GT(chime, 3 * quietBeforeChime) << "the chime is not heard over the hum";
}

// The pause menu's "Save game", and the Save window's first slot and its Save button, in the
// picture's units (the window's top-left corner at 28, 18).
constexpr TPoint PauseSave{320, 209}, SlotCell1{110, 112}, SlotWindowAction{427, 452};

// The demo played to the open gate and saved there (quicksave, F5, and slot 1 through the pause
// menu's Save window); walked on and brought back by F9; then the player quits, starts again
// from slot 1 and finishes the game.
TEST_F(WalkthroughTest, SavedAtTheGateAndFinishedAfterARestart) {
    StartDemo();
    if (IsSkipped()) return;
    ASSERT_TRUE(LogHas("inittexturesandobjects finished")) << ReadText(Dir.Path() / "engine.out");
    Xdotool({"mousemove", "--sync", "600", "150"});
    // Past the loading screen, whose yellow would pass for brass.
    ExpectMessage("start event 1: Welcome to Mossgate!");
    const std::optional<TPoint> key = Centroid(
        ShotWhen([](const TShot& s) { return Centroid(s, Brass, 100).has_value(); }), Brass, 100);
    ASSERT_TRUE(key) << "the brass key is not in view";
    PickAt(*key, "Brass key");
    ChooseVerb(Get);
    ExpectMessage("Get Brass key: event 3: You take the brass key.");
    SelectFirstInventoryEntry("Brass key");
    WalkUntilStopped();
    PickAt({320, 240}, "Iron gate");
    ChooseVerb(UseInventoryItem);
    ExpectMessage("Use Brass key on Iron gate: event 4: The key turns with a creak");
    Xdotool({"mousemove", "--sync", "600", "150"});

    Xdotool({"key", "F5"});
    ASSERT_TRUE(LogHas("saved quicksave (The courtyard)")) << Log();
    Xdotool({"key", "Escape"});
    std::this_thread::sleep_for(300ms);
    ClickLogical(PauseSave.X, PauseSave.Y);
    ASSERT_TRUE(LogHas("save window opened")) << Log();
    Screenshot("save-window");
    ClickLogical(SlotCell1.X, SlotCell1.Y);
    ClickLogical(SlotWindowAction.X, SlotWindowAction.Y);
    ASSERT_TRUE(LogHas("saved slot 1 (The courtyard)")) << Log();
    Xdotool({"mousemove", "--sync", "600", "150"});

    // Through the gate into the garden, and back to the gate with F9: the same click as
    // before reaches the far wall through the open gate, not the grass at the wall's foot.
    Xdotool({"key", "space"});
    WalkUntilStopped();
    Xdotool({"key", "F9"});
    ASSERT_TRUE(LogHas("loaded quicksave")) << Log();
    PickAt({320, 240}, "North wall");
    ChooseVerb(Cancel);

    // Quit, and start again from slot 1: at the open gate, the key used, the game finishable.
    Engine.Signal(SIGTERM);
    ASSERT_TRUE(Engine.Wait()) << "still running after SIGTERM";
    EXPECT_EQ(Engine.ExitCode(), 0) << ReadText(Dir.Path() / "engine.out");
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(PlayerAt(x, y, z)) << Log();
    EXPECT_GT(z, -14.5f) << "F9 left the player in the garden";
    StartDemo("1");
    ASSERT_TRUE(LogHas("loaded slot 1")) << Log();
    Xdotool({"mousemove", "--sync", "600", "150"});
    Screenshot("loaded");
    int64_t beforeChime = 0;
    FinishTheGame(beforeChime);
}

// Following the gardener down into the cellar autosaves there; the next start from the
// autosave is in the cellar.
TEST_F(WalkthroughTest, TheAutosaveOfANewSceneStartsTheGameThere) {
    StartDemo();
    if (IsSkipped()) return;
    ASSERT_TRUE(LogHas("inittexturesandobjects finished")) << ReadText(Dir.Path() / "engine.out");
    Xdotool({"mousemove", "--sync", "600", "150"});
    ExpectMessage("start event 1: Welcome to Mossgate!");
    const std::optional<TPoint> gardener = Centroid(
        ShotWhen([](const TShot& s) { return Centroid(s, Coat, 100).has_value(); }), Coat, 100);
    ASSERT_TRUE(gardener) << "the gardener is not in view";
    PickAt(*gardener, "Gardener");
    ChooseVerb(Talk);
    ASSERT_TRUE(LogHas("dialog 1 offers: Who are you? | Any advice?")) << Log();
    Click(TopicButton(1));
    ASSERT_TRUE(LogHas("dialog 1 offers: Who are you? | Show me the cellar.")) << Log();
    Click(TopicButton(1));
    ASSERT_TRUE(LogHas("saved autosave (")) << Log();

    Engine.Signal(SIGTERM);
    ASSERT_TRUE(Engine.Wait()) << "still running after SIGTERM";
    StartDemo("auto");
    ASSERT_TRUE(LogHas("loaded autosave")) << Log();
    EXPECT_THAT(Log(), HasSubstr(": scene 2 at "));
    // The cellar's steps lie ahead: up them is the courtyard.
    Xdotool({"keydown", "Up"});
    EXPECT_TRUE(LogHas("goto scene 1")) << Log();
    Xdotool({"keyup", "Up"});
}
