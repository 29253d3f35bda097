// The "Dialogs" node, the page that creates a dialog and the page that edits one, driven
// through the form's widgets; what they store is read back from the package file.
#include "editor/DialogDocs.h"
#include "tests/editor/EditorSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace edtest;

namespace {

// Builds a full dialog document whose topics text is spliced in unchanged between the topics tags,
// so callers pass one or more TopicXml results joined together; every dialog gets the opening
// "Hello.", which the page test reads back.
std::string DialogXml(const std::string& id, const std::string& name, const std::string& topics) {
    return "<?xml version=\"1.0\"?>\r\n<dialog><id>" + id + "</id><name>" + name +
           "</name><opening>Hello.</opening><topics>" + topics + "</topics></dialog>\r\n";
}

// Each topic starts with the answer "About " plus its line, no sound, event 0, on true and once
// false; the page test relies on these starting values when it flips both check boxes and when it
// expects the first topic's answer "About Who?" to survive.
std::string TopicXml(int id, const std::string& line) {
    return "<topic><id>" + std::to_string(id) + "</id><line>" + line + "</line><answer>About " +
           line + "</answer><sound></sound><event>0</event><on>true</on><once>false</once></topic>";
}

// The dialog as stored in the package file.
TDialog Stored(const std::string& package, const std::string& entry) {
    // A missing entry gives a default-constructed TDialog, so a test on a deleted or never-written
    // entry fails on its field checks rather than here.
    TDataFile file(package);
    TMemoryStream text;
    if (file.ReadEntry("dialogs", entry, text) < 0) return {};
    std::vector<std::string> problems;
    TDialog dialog = ParseDialog(text.AsString(), problems);
    // gtest builds the streamed message only when the check fails, so front() is read only when
    // problems holds at least one entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
    return dialog;
}

// Row texts in list order, as shown, such as "(5) Bye?".
std::vector<std::string> ListTexts(const QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// QComboBox::setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
// it is emitted here by hand to run the handlers a real choice would.
void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
    Settle();
}

class DialogsTest : public TEditorSession {
protected:
    // The dialog id is the entry name less its ".xml", so "7.xml" becomes id "7"; each dialog is
    // named "Old" with one topic "Hi", beside event 4 and the sound hello.wav that the topic
    // drop-downs list.
    std::string GameWithDialogs(const std::vector<std::string>& entries) {
        TGamePackage game;
        for (const std::string& entry : entries)
            game.Set("dialogs", entry,
                     DialogXml(entry.substr(0, entry.size() - 4), "Old", TopicXml(1, "Hi")));
        game.Set("events", "4.xml",
                 "<event><id>4</id><name>Open up</name><description/><actions/></event>");
        game.Set("soundfx", "hello.wav", "RIFF");
        // A package of its own: one written over the package open would be another writer's
        // change, which the editor does not write over.
        return Write(game, "game" + std::to_string(entries.size()) + ".vrw");
    }
    void Press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
};

} // namespace

// Numbering follows the largest existing number, not the count: with 1, 2 and 7 the next is 8, not
// 4.
TEST_F(DialogsTest, CreatingADialogNumbersItLikeEventsAndOpensItsPage) {
    const struct {
        const char* Name;
        std::vector<std::string> Existing;
        const char* Entry;
    } cases[] = {
        {"the first dialog", {}, "1.xml"},
        {"after 1, 2 and 7", {"1.xml", "2.xml", "7.xml"}, "8.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string package = GameWithDialogs(c.Existing);
        Open(package);
        // The tree must list exactly the dialogs that were written before the new one is created.
        EXPECT_EQ(ChildTexts(NodeDialogs).size(), c.Existing.size());
        Click(NodeDialogs);
        ASSERT_EQ(Page(), Form->TSCreateDialog);
        TypeInto(Form->newdialogE, "The gardener");
        Press(Form->newdialogB);
        const TDialog made = Stored(package, c.Entry);
        EXPECT_EQ(made.Name, "The gardener");
        // Number 8 becomes "8.xml", so the stored dialog's number and its entry name must agree.
        EXPECT_EQ(std::to_string(made.Number) + ".xml", c.Entry);
        EXPECT_TRUE(made.Topics.empty());
        EXPECT_EQ(ChildTexts(NodeDialogs).back(), "The gardener");
        EXPECT_EQ(Page(), Form->TSDialogs);
        EXPECT_EQ(Form->DlgName->text(), "The gardener");
        // A new dialog has no topics, so the topic fields stay disabled.
        EXPECT_FALSE(Form->DlgTopic->isEnabled());
    }
    // Neither case may have recorded any text in Answers along the way.
    EXPECT_TRUE(Answers->Texts.empty());
}

TEST_F(DialogsTest, ThePageEditsNameOpeningAndTopicsAndStoresThemWhenLeft) {
    const std::string package = Write(
        TGamePackage()
            .Set("dialogs", "2.xml",
                 DialogXml("2", "Gardener",
                           TopicXml(1, "Who?") + TopicXml(2, "Advice?") + TopicXml(5, "Bye?")))
            .Set("events", "4.xml",
                 "<event><id>4</id><name>Open up</name><description/><actions/></event>")
            .Set("soundfx", "hello.wav", "RIFF"));
    Open(package);
    Click(NodeDialogs, 0);
    ASSERT_EQ(Page(), Form->TSDialogs);
    EXPECT_EQ(Form->DlgName->text(), "Gardener");
    EXPECT_EQ(Form->DlgOpening->toPlainText(), "Hello.");
    // Rows show each topic's own id, so the gap between 2 and 5 stays visible and nothing is
    // renumbered.
    EXPECT_EQ(ListTexts(*Form->DlgTopics),
              (std::vector<std::string>{"(1) Who?", "(2) Advice?", "(5) Bye?"}));
    EXPECT_EQ(Form->DlgTopicLine->text(), "Who?");
    // "2.1" joins the dialog number 2 and the selected topic's id 1.
    EXPECT_EQ(Form->DlgTopicRef->text(), "Actions name this topic 2.1.");

    TypeInto(Form->DlgName, "Old gardener");
    TypeInto(Form->DlgOpening, "Ah!");
    // Return in the plain text field starts a new line, which is stored as "\r\n", giving
    // "Ah!\r\nA visitor.".
    QTest::keyClick(Form->DlgOpening, Qt::Key_Return);
    QTest::keyClicks(Form->DlgOpening, "A visitor.");
    // A new topic gets the next id and its fields.
    Press(Form->DlgTopicAdd);
    // The added topic goes to the end, at row 3, and gets id 6, one past the largest id 5 rather
    // than the count of 3.
    EXPECT_EQ(Form->DlgTopics->currentRow(), 3);
    EXPECT_EQ(Form->DlgTopicLine->text(), "New topic");
    TypeInto(Form->DlgTopicLine, "The cellar?");
    TypeInto(Form->DlgTopicAnswer, "Down there.");
    Choose(Form->DlgTopicSound, Form->DlgTopicSound->findText("hello.wav"));
    Choose(Form->DlgTopicEvent, Form->DlgTopicEvent->findText("(4) Open up"));
    // On the box itself: a check box takes clicks on its box and caption only.
    for (QCheckBox* box : {Form->DlgTopicOn, Form->DlgTopicOnce})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    Settle();
    // Up one place, and the second topic removed.
    Press(Form->DlgTopicUp);
    EXPECT_EQ(Form->DlgTopics->currentRow(), 2);
    Form->DlgTopics->setCurrentRow(1);
    Settle();
    EXPECT_EQ(Form->DlgTopicLine->text(), "Advice?");
    // Removing "Advice?" leaves the new topic second, which is why the stored checks read
    // Topics[1].
    Press(Form->DlgTopicRemove);
    EXPECT_EQ(ListTexts(*Form->DlgTopics),
              (std::vector<std::string>{"(1) Who?", "(6) The cellar?", "(5) Bye?"}));

    // Leaving the page for the game node is what writes the dialog into the package.
    Click(NodeGame);
    const TDialog stored = Stored(package, "2.xml");
    EXPECT_EQ(stored.Name, "Old gardener");
    EXPECT_EQ(stored.Opening, "Ah!\r\nA visitor.");
    ASSERT_EQ(stored.Topics.size(), 3u);
    const TDialogTopic& added = stored.Topics[1];
    EXPECT_EQ(added.Id, 6);
    EXPECT_EQ(added.Line, "The cellar?");
    EXPECT_EQ(added.Answer, "Down there.");
    EXPECT_EQ(added.Sound, "hello.wav");
    EXPECT_EQ(added.Event, 4);
    EXPECT_FALSE(added.OnAtStart);
    EXPECT_TRUE(added.Once);
    // Topics that were not touched keep the answers they were read with.
    EXPECT_EQ(stored.Topics[0].Answer, "About Who?");
    EXPECT_EQ(ChildTexts(NodeDialogs), std::vector<std::string>{"Old gardener"});

    // Shown again, the stored topic comes back as it was left.
    Click(NodeDialogs, 0);
    // Row 1 is now the added topic, so its stored sound, event and check boxes are shown again.
    Form->DlgTopics->setCurrentRow(1);
    Settle();
    EXPECT_EQ(Form->DlgTopicSound->currentText(), "hello.wav");
    EXPECT_EQ(Form->DlgTopicEvent->currentText(), "(4) Open up");
    EXPECT_FALSE(Form->DlgTopicOn->isChecked());
    EXPECT_TRUE(Form->DlgTopicOnce->isChecked());
}

TEST_F(DialogsTest, ADialogLookedAtOnlyIsNotWrittenAndDeleteDropsIt) {
    const std::string package = GameWithDialogs({"1.xml", "2.xml"});
    Open(package);
    // The bytes are read before the page is opened so they can be compared exactly afterwards.
    const std::string before = [&] {
        TDataFile file(package);
        TMemoryStream text;
        file.ReadEntry("dialogs", "1.xml", text);
        return text.AsString();
    }();
    Click(NodeDialogs, 0);
    Click(NodeGame);
    TDataFile file(package);
    TMemoryStream after;
    file.ReadEntry("dialogs", "1.xml", after);
    // Only looking at the page and leaving it must leave the entry byte for byte as it was.
    EXPECT_EQ(after.AsString(), before);

    Click(NodeDialogs, 1);
    // The typed name is never stored, because the dialog is deleted before its page is left.
    TypeInto(Form->DlgName, "Changed, then deleted");
    Press(Form->DeleteDialogB);
    EXPECT_FALSE(HasEntry(package, "dialogs", "2.xml"));
    // Only the untouched dialog, still named "Old", remains in the tree.
    EXPECT_EQ(ChildTexts(NodeDialogs), std::vector<std::string>{"Old"});
    // Closing the form must not write the edited, deleted dialog back into the package.
    Form->close();
    EXPECT_FALSE(HasEntry(package, "dialogs", "2.xml"));
}
