// Play: the real player started by the editor on the package it edits, on the test's X
// server; what the player logs and how it ends reach the output panel.
#include "tests/editor/EditorGLSession.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>

using namespace edtest;

namespace {

class PlayTest : public TEditorSession {
protected:
    void SetUp() override {
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        TEditorSession::SetUp();
        Form->PlayerProgram = ENGINE_PROGRAM;
    }
    std::string Output() const { return Form->OutputText->toPlainText().toStdString(); }
    // Lets the editor run until the output holds text (at most 30 s under a loaded machine).
    bool WaitForOutput(const std::string& text) {
        for (int i = 0; i < 600 && !Contains(Output(), text); ++i) QTest::qWait(50);
        return Contains(Output(), text);
    }
};

TEST_F(PlayTest, PlayStartsThePlayerInTheSceneShownAndItsLogAndStatusReachTheOutput) {
    Open(CopyOf("starter.vrw"));
    Click(NodeScenes, 0);
    QTest::mouseClick(Form->PlayButton, Qt::LeftButton);
    EXPECT_TRUE(Contains(Output(), "from scene " + EditorState.CurrentSceneId));
    // The player's own log lines, read as it writes them.
    ASSERT_TRUE(WaitForOutput("STATUS INFO")) << Output();
    ASSERT_EQ(Form->PlayerProcess->state(), QProcess::Running);
    const qint64 player = Form->PlayerProcess->processId();

    // A second Play starts no second game; the editor goes on working meanwhile.
    Form->Play1->trigger();
    EXPECT_TRUE(Contains(Output(), "brought to the front"));
    EXPECT_EQ(Form->PlayerProcess->processId(), player);
    Click(NodeGame);
    EXPECT_EQ(Page(), Form->TSGame);

    Form->PlayerProcess->terminate();
    EXPECT_TRUE(WaitForOutput("The game ended")) << Output();
}

TEST_F(PlayTest, AnUnknownStartSceneIsRefusedBeforeAnyWindowWithAStatus) {
    QProcess player;
    player.start(ENGINE_PROGRAM,
                 {"--scene", "nowhere", QString::fromStdString(CopyOf("starter.vrw"))});
    ASSERT_TRUE(player.waitForFinished(20000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_TRUE(Contains(player.readAllStandardError().toStdString(),
                         "the game has no scene with the id \"nowhere\""));
}

} // namespace
