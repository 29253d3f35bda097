// Dialogs in a running game: the actions that start them and change their topics, choosing
// topics, the dialog window's buttons and pages, and the world that waits meanwhile.
#include "interface/guiDialog.h"
#include "logic/Dialogs.h"
#include "tests/logic/LogicFixture.h"
#include "tests/sound/WavBytes.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A topic element; the answer is the line's answer ("a:" + line).
std::string TopicXml(int id, const std::string& line, bool on, bool once, int event = 0,
                     const std::string& sound = {}) {
    // The values go into the markup as they are, so line and sound must hold no XML markup. A true
    // on shows the topic from the start, and once removes it after it is chosen, as the first test
    // shows.
    return "<topic><id>" + std::to_string(id) + "</id><line>" + line + "</line><answer>a:" + line +
           "</answer><sound>" + sound + "</sound><event>" + std::to_string(event) + "</event><on>" +
           (on ? "true" : "false") + "</on><once>" + (once ? "true" : "false") + "</once></topic>";
}

std::string DialogXml(const std::string& name, const std::string& opening,
                      const std::string& topics) {
    // The id element is always 0, yet the tests expect dialog 2 from entry "2.xml", so the
    // dialog's number follows its entry name.
    return "<dialog><id>0</id><name>" + name + "</name><opening>" + opening + "</opening><topics>" +
           topics + "</topics></dialog>";
}

class DialogRunTest : public TLogicTest {
protected:
    // Event 8, the advice's event, runs action 91 "1.3", which turns on dialog 1's topic 3, the
    // cellar. Event 9 shows a message and sets the pending scene to "2". Dialog 2 has no topics,
    // so only Bye would show.
    void SetUp() override {
        TLogicTest::SetUp();
        // The gardener: advice goes away once given and brings up the cellar, which leads
        // down.
        Package.Set("dialogs", "1.xml",
                    DialogXml("Gardener", "Hello there.",
                              TopicXml(1, "Who?", true, false) +
                                  TopicXml(2, "Advice?", true, true, 8) +
                                  TopicXml(3, "Cellar?", false, false, 9)));
        Package.Set("dialogs", "2.xml", DialogXml("Grumpy", "Go away.", ""));
        Package.Set("events", "8.xml", EventDoc({{"91", "1.3"}}));
        Package.Set("events", "9.xml", EventDoc({{"31", "Down we go."}, {"50", "2"}}));
    }
    // Runs event 7 made of actions for the current item (the key, item 1).
    void Run(const std::vector<TAct>& actions) {
        Package.Set("events", "7.xml", EventDoc(actions));
        Open();
        WorldState.EventNumber = 7;
        RunEvent();
    }
    // The lines of the open dialog's topics that TopicsShown returns for the current topic
    // switches in WorldState.Dialogs.
    static std::vector<std::string> Shown() {
        std::vector<std::string> lines;
        for (const TDialogTopic* t : TopicsShown(WorldState.OpenDialog.Dialog, WorldState.Dialogs))
            lines.push_back(t->Line);
        return lines;
    }
    static size_t IndexOf(const std::string& line) {
        const std::vector<TDialogTopic>& topics = WorldState.OpenDialog.Dialog.Topics;
        for (size_t i = 0; i < topics.size(); ++i)
            if (topics[i].Line == line) return i;
        return topics.size();
    }
    // The dialog window's button captions, in order, after it has caught up.
    static std::vector<std::string> Buttons() {
        UpdateDialogWindow();
        std::vector<std::string> captions;
        for (const TOGLButton& b : WorldState.Gui.DialogWindow.Buttons)
            captions.push_back(b.Caption);
        return captions;
    }
    // A press and release on the dialog window's button with that caption.
    static void Click(const std::string& caption) {
        UpdateDialogWindow();
        const TOGLWindow& w = WorldState.Gui.DialogWindow;
        for (const TOGLButton& b : w.Buttons) {
            if (b.Caption != caption) continue;
            WorldState.Mouse.X = w.X + b.X + b.Width / 2;
            WorldState.Mouse.Y = InterfaceHeight - TitleOffset - (w.Y + b.Y + b.Height / 2);
            InterfacePress();
            InterfaceRelease();
            return;
        }
        // A missing caption fails the test but lets it go on.
        ADD_FAILURE() << "no button " << caption;
    }
};

} // namespace

TEST_F(DialogRunTest, TopicsGoAwayAndComeUpAsTheTalkGoesOn) {
    WorldState.Gui.VerbMenu.Shown = true;
    // Action 99 starts the dialog, yet the following 31 still runs and sets the result text. The
    // verb menu is hidden and the first answer is the opening line.
    Run({{"99", "1"}, {"31", "went on"}});
    ASSERT_TRUE(DialogOpen());
    EXPECT_EQ(WorldState.ResultText, "went on");
    EXPECT_FALSE(WorldState.Gui.VerbMenu.Shown);
    EXPECT_EQ(WorldState.OpenDialog.Answer, "Hello there.");
    // Bye comes after the topics.
    EXPECT_THAT(Buttons(), ElementsAre("Who?", "Advice?", "Bye"));
    EXPECT_TRUE(WorldState.Gui.DialogWindow.Shown);

    Click("Advice?");
    EXPECT_EQ(WorldState.OpenDialog.Answer, "a:Advice?");
    // Once given, the advice goes; its event turned the cellar on.
    EXPECT_THAT(Buttons(), ElementsAre("Who?", "Cellar?", "Bye"));
    EXPECT_THAT(Log(), HasSubstr("dialog 1, \"Advice?\": a:Advice?"));

    // The cellar topic's event runs for the item the dialog was started for.
    WorldState.CurrentItemNumber = 3;
    Click("Cellar?");
    EXPECT_EQ(WorldState.CurrentItemNumber, 1);
    EXPECT_EQ(WorldState.MessageText, "Down we go.");
    EXPECT_EQ(WorldState.SceneChange.PendingScene, "2");

    Click("Bye");
    EXPECT_FALSE(DialogOpen());
    UpdateDialogWindow();
    EXPECT_FALSE(WorldState.Gui.DialogWindow.Shown);
    // What the talk changed outlasts it.
    EXPECT_EQ(WorldState.Dialogs.Topics,
              (std::map<TTopicRef, bool>{{{1, 2}, false}, {{1, 3}, true}}));
}

TEST_F(DialogRunTest, ActionsSetTheSubjectAndTurnTopicsOnAndOff) {
    struct TCase {
        const char* Name;
        std::vector<TAct> Actions;
        int32_t Open;                    // the dialog open afterwards, 0 for none
        std::vector<std::string> Topics; // shown when one is open
        std::string LogHolds;
    };
    const TCase cases[] = {
        {"99 opens the dialog asked for", {{"99", "1"}}, 1, {"Who?", "Advice?"}, ""},
        {"90 makes a later start open another dialog", {{"90", "2"}, {"99", "1"}}, 2, {}, ""},
        {"90 without a parameter gives the start its own dialog again",
         {{"90", "2"}, {"90"}, {"99", "1"}},
         1,
         {"Who?", "Advice?"},
         ""},
        {"99 without a parameter opens the item's set dialog", {{"90", "2"}, {"99"}}, 2, {}, ""},
        {"91 and 92 change the topics before the start",
         {{"91", "1.3"}, {"92", "1.1"}, {"99", "1"}},
         1,
         {"Advice?", "Cellar?"},
         ""},
        {"92 while the dialog is open takes the topic away",
         {{"99", "1"}, {"92", "1.2"}},
         1,
         {"Who?"},
         ""},
        {"a topic of another dialog is left alone",
         {{"92", "2.1"}, {"99", "1"}},
         1,
         {"Who?", "Advice?"},
         ""},
        {"a start of a missing dialog opens nothing",
         {{"99", "5"}},
         0,
         {},
         "dialog 5 cannot start: the package has no entry \"dialogs/5.xml\""},
        {"a start without any dialog is skipped",
         {{"99"}},
         0,
         {},
         "(do 99): skipped: no dialog to start"},
        {"91 naming no topic is skipped",
         {{"91", "1"}},
         0,
         {},
         "(do 91): skipped: \"1\" names no topic (dialog.topic)"},
        {"90 naming no dialog number is skipped",
         {{"90", "x"}},
         0,
         {},
         "(do 90): skipped: \"x\" is not a dialog number"},
    };
    // Each case calls TearDown and SetUp first, so the world and the package start fresh.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Run(c.Actions);
        EXPECT_EQ(WorldState.OpenDialog.Number, c.Open);
        if (c.Open) {
            EXPECT_EQ(Shown(), c.Topics);
        }
        if (!c.LogHolds.empty()) {
            EXPECT_THAT(Log(), HasSubstr(c.LogHolds));
        }
        // A skipped or failed action must not end the game.
        EXPECT_FALSE(WorldState.Quit);
    }
}

TEST_F(DialogRunTest, ManyTopicsAndLongAnswersArePagedInsideTheOverlay) {
    std::string topics;
    // Seven topics and a 20-line opening, more than one page of topics and of answer text.
    for (int i = 1; i <= 7; ++i) topics += TopicXml(i, "Topic " + std::to_string(i), true, false);
    std::string opening;
    for (int i = 0; i < 20; ++i) opening += "Line " + std::to_string(i) + " of a long answer.\n";
    Package.Set("dialogs", "1.xml", DialogXml("Talker", opening, topics));
    Run({{"99", "1"}});
    ASSERT_TRUE(DialogOpen());
    const size_t lines = DialogAnswerLines().size();
    ASSERT_GT(lines, static_cast<size_t>(dialogwindow::LinesPerPage));
    // Pages are rounded up: at 8 lines a page, 20 lines give (20 + 7) / 8 = 3 pages, so Continue
    // is pressed twice.
    const size_t pages = (lines + dialogwindow::LinesPerPage - 1) / dialogwindow::LinesPerPage;
    for (size_t page = 1; page < pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_THAT(Buttons(), ElementsAre("Continue", "Bye"));
        Click("Continue");
    }
    // A topic page holds five topics and then a "More... (n/m)" button. Seven topics need two
    // pages, with 6 and 7 on the second.
    EXPECT_THAT(Buttons(), ElementsAre("Topic 1", "Topic 2", "Topic 3", "Topic 4", "Topic 5",
                                       "More... (1/2)", "Bye"));
    Click("More... (1/2)");
    EXPECT_THAT(Buttons(), ElementsAre("Topic 6", "Topic 7", "More... (2/2)", "Bye"));
    Click("Topic 7");
    EXPECT_EQ(WorldState.OpenDialog.Answer, "a:Topic 7");
    // Every piece of the window lies on the 640 x 480 overlay: window y counts down from 574.
    const TOGLWindow& w = WorldState.Gui.DialogWindow;
    EXPECT_GE(w.X, 0);
    EXPECT_LE(w.X + w.Width, OverlayWidth);
    EXPECT_GE(w.Y, InterfaceHeight - TitleOffset - OverlayHeight);
    EXPECT_LE(w.Y + w.Height, InterfaceHeight - TitleOffset);
    for (const TOGLButton& b : w.Buttons) {
        SCOPED_TRACE(b.Caption);
        EXPECT_GE(b.X, 6);
        EXPECT_LE(b.X + b.Width, w.Width - 7);
        EXPECT_GE(b.Y, 27);
        EXPECT_LE(b.Y + b.Height, w.Height - 27);
        // Each button is at least 6 px wide for every character of its caption.
        EXPECT_LE(6 * static_cast<int>(b.Caption.size()), b.Width);
    }
    // The last text line must end inside the first panel.
    EXPECT_LE(w.Texts.back().Y + FontGlyphHeight, w.Panels[0].Y + w.Panels[0].Height);
}

TEST_F(DialogRunTest, ALongTopicLineIsCutToItsButton) {
    const std::string line(200, 'x');
    Package.Set("dialogs", "1.xml", DialogXml("Talker", "Hi.", TopicXml(1, line, true, false)));
    Run({{"99", "1"}});
    const std::vector<std::string> captions = Buttons();
    // Two buttons: the cut topic line and Bye.
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_LT(captions[0].size(), line.size());
    EXPECT_TRUE(captions[0].ends_with("..."));
}

TEST_F(DialogRunTest, TheCloseBoxLeavesTheDialog) {
    Run({{"99", "1"}});
    UpdateDialogWindow();
    const TOGLWindow& w = WorldState.Gui.DialogWindow;
    // The close box is hit 14 px in from the window's right edge and 16 px below its top.
    WorldState.Mouse.X = w.X + w.Width - 14;
    WorldState.Mouse.Y = InterfaceHeight - TitleOffset - (w.Y + 16);
    InterfacePress();
    InterfaceRelease();
    UpdateDialogWindow();
    EXPECT_FALSE(DialogOpen());
    EXPECT_FALSE(WorldState.Gui.DialogWindow.Shown);
}

TEST_F(DialogRunTest, AnAnswerPlaysItsSound) {
    // One mono 16-bit 22050 Hz sound with 400 zero bytes of data. The "Hum" topic names a sound
    // the package lacks.
    const TBytes wav = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", TBytes(400, 0))});
    Package.Set("soundfx", "hello.wav", std::string(wav.begin(), wav.end()));
    Package.Set("dialogs", "1.xml",
                DialogXml("Talker", "Hi.",
                          TopicXml(1, "Sing", true, false, 0, "hello.wav") +
                              TopicXml(2, "Hum", true, false, 0, "gone.wav")));
    Run({{"99", "1"}});
    Click("Sing");
    ASSERT_TRUE(WorldState.DialogSound);
    EXPECT_TRUE(WorldState.DialogSound->Playing());
    EXPECT_EQ(WorldState.DialogSound->Looping, 0);
    Click("Hum");
    // A missing answer sound leaves no sound and is logged, but the dialog stays open.
    EXPECT_FALSE(WorldState.DialogSound);
    EXPECT_THAT(Log(), HasSubstr("answer sound \"soundfx/gone.wav\" is missing"));
    EXPECT_TRUE(DialogOpen());
}

TEST_F(DialogRunTest, TheWorldWaitsWhileTheDialogIsOpen) {
    Package.Set("events", "23.xml", EventDoc({{"31", "Bump!"}}));
    Run({{"99", "1"}});
    WorldState.SubjectId = 6; // the gate, whose collide event is 23
    WorldState.MessageText = "talking";
    // While the dialog is open, the collision runs no event and the message is kept. After
    // CloseDialog the same collision runs event 23.
    CollideWith();
    EXPECT_EQ(WorldState.MessageText, "talking");
    CloseDialog();
    CollideWith();
    EXPECT_EQ(WorldState.MessageText, "Bump!");
}

TEST_F(DialogRunTest, ADamagedDialogNamesItsEntry) {
    // A cut-off dialog entry must raise EGameDataError naming the entry, and no dialog is left
    // open.
    Package.Set("dialogs", "1.xml", "<dialog><topics><topic>");
    try {
        Run({{"99", "1"}});
        FAIL() << "no error";
    } catch (const EGameDataError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Package entry \"dialogs/1.xml\""));
    }
    EXPECT_FALSE(DialogOpen());
}
