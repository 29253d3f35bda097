// The package as a file: another writer between the editor's read and its write, a second
// editor, read-only, damaged and vanished packages, edits that cannot be written, File > New,
// Save, Save As and the recent packages.
#include "tests/editor/EditorSession.h"

#include "editor/EditorTemplates.h"
#include "editor/PackageClaim.h"
#include "editor/PackageWrites.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <regex>

using namespace edtest;

namespace {

// Another program's write: the document of entry with the element at path set to value.
void WriteBehindTheEditor(const std::string& package, const std::string& folder,
                          const std::string& entry, const std::string& path,
                          const std::string& value) {
    TDataFile file(package);
    TMemoryStream text;
    ASSERT_GE(file.ReadEntry(folder, entry, text), 0);
    const std::unique_ptr<TXMLNode> root = TXMLStringReader(text.AsString()).Parse();
    root->FindPath(path)->Value = value;
    TMemoryStream out;
    root->SaveToStream(out);
    file.WriteEntry(folder, entry, out);
}

// A modal answer that clicks the button named button in the box named box.
std::function<bool(QWidget*)> ClickIn(const char* box, const char* button,
                                      std::function<bool(QWidget*)> others = {}) {
    return [=](QWidget* modal) {
        if (modal->objectName() == box) {
            if (auto* b = modal->findChild<QAbstractButton*>(button)) b->click();
            return true;
        }
        return others ? others(modal) : false;
    };
}

} // namespace

class PackageFileTest : public TEditorSession {
protected:
    std::string Title() { return Form->windowTitle().toStdString(); }
    std::string Note() {
        return Form->PackageBar->isVisible() ? Form->PackageNote->text().toStdString() : "";
    }
    // Edits the first item's name and leaves the page for the Game page.
    void RenameFirstItem(const std::string& name) {
        Click(NodeItems, 0);
        TypeInto(Form->ItName, name);
        Click(NodeGame);
    }
};

TEST_F(PackageFileTest, AnEntryChangedByAnotherWriterIsNeverOverwrittenWithoutAsking) {
    struct TCase {
        const char* Name;
        const char* Button; // in the conflict box; nullptr: no box is expected
        const char* ChangedEntry;
        const char* Kept; // items/1.xml's name afterwards
        bool Copy;        // a copy holds the editor's version
        size_t Pending;
    };
    const TCase cases[] = {
        {"another entry changed", nullptr, "2.xml", "Mine", false, 0},
        {"keep theirs", "KeepTheirs", "1.xml", "Theirs", false, 0},
        {"keep mine", "KeepMine", "1.xml", "Mine", false, 0},
        {"save mine as a copy", "SaveMineAsCopy", "1.xml", "Theirs", true, 0},
        // The box closed without a choice: theirs stays and mine waits in the editor.
        {"decide later", "DecideLater", "1.xml", "Theirs", false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string package = CopyOf("demo.vrw");
        const std::string copy = Dir / "copy.vrw";
        fs::remove(copy);
        Open(package);
        Click(NodeItems, 0);
        WriteBehindTheEditor(package, "items", c.ChangedEntry, "item/name", "Theirs");
        bool asked = false;
        Answers->Handle = [&](QWidget* modal) {
            if (modal->objectName() != "ConflictBox") return ChooseFile(copy)(modal);
            asked = true;
            modal->findChild<QAbstractButton*>(c.Button)->click();
            return true;
        };
        TypeInto(Form->ItName, "Mine");
        Click(NodeGame);
        Settle();
        EXPECT_EQ(asked, c.Button != nullptr);
        EXPECT_EQ(ValueIn(package, "items", "1.xml", "item/name"), c.Kept);
        EXPECT_EQ(fs::exists(copy), c.Copy);
        if (c.Copy) {
            EXPECT_EQ(ValueIn(copy, "items", "1.xml", "item/name"), "Mine");
        }
        EXPECT_EQ(PendingEntries().size(), c.Pending);
        EXPECT_EQ(Form->isWindowModified(), c.Pending > 0);
        if (std::string(c.Kept) == "Theirs" && c.Pending == 0) {
            // The editor shows what the package holds now (the entry written last is listed
            // last).
            const std::vector<std::string> items = ChildTexts(NodeItems);
            ASSERT_EQ(items.back(), "Theirs");
            EXPECT_EQ(std::count(items.begin(), items.end(), "Mine"), 0);
            Click(NodeItems, static_cast<int>(items.size()) - 1);
            EXPECT_EQ(Form->ItName->text(), "Theirs");
        }
        Answers->Handle = ClickIn("UnsavedBox", "UnsavedDiscard");
    }
}

TEST_F(PackageFileTest, KeepingMineAsksAgainWhenTheEntryChangesOnceMore) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    TypeInto(Form->MGameDescription, "Mine");
    WriteBehindTheEditor(package, "xml", "game.xml", "game/description", "Theirs");
    int asked = 0;
    Answers->Handle = [&](QWidget* modal) {
        if (modal->objectName() != "ConflictBox") return false;
        // A third writer strikes while the author decides.
        if (++asked == 1)
            WriteBehindTheEditor(package, "xml", "game.xml", "game/description", "Third");
        modal->findChild<QAbstractButton*>("KeepMine")->click();
        return true;
    };
    Click(NodeScenes, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/description"), "Mine");
}

TEST_F(PackageFileTest, ASecondEditorOpensThePackageReadOnlyAndItsEditsWaitForSaveAs) {
    const std::string package = CopyOf("demo.vrw");
    TPackageClaim firstEditor;
    ASSERT_EQ(firstEditor.Claim(package), TPackageClaim::Claimed);
    const std::vector<uint8_t> before = ReadFileBytes(package);
    Open(package);
    EXPECT_EQ(Title(), "demo.vrw[*] (read-only) - Mossgate");
    EXPECT_TRUE(Contains(Note(), "Another editor has this package open")) << Note();

    RenameFirstItem("Mine");
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "open in another editor")) << Answers->Texts[0];
    EXPECT_EQ(ReadFileBytes(package), before);
    EXPECT_TRUE(Form->isWindowModified());
    EXPECT_TRUE(Contains(Note(), "1 change(s) are not written yet")) << Note();
    // What could not be written is what the editor shows when the item is chosen again.
    Click(NodeItems, 0);
    EXPECT_EQ(Form->ItName->text(), "Mine");

    // Closing asks; Save As writes the whole game with the edit to another file and edits it.
    const std::string copy = Dir / "mine.vrw";
    Answers->Handle = ClickIn("UnsavedBox", "UnsavedSaveAs", ChooseFile(copy));
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(ValueIn(copy, "items", "1.xml", "item/name"), "Mine");
    EXPECT_EQ(ReadFileBytes(package), before);
    EXPECT_EQ(TDataFile(copy).Entries().size(), TDataFile(package).Entries().size());
}

TEST_F(PackageFileTest, ADamagedPackageIsSaidAtOpenAndLeftAsItIs) {
    const std::string package = CopyOf("demo.vrw");
    // A last record cut short, as a write killed half-way through leaves it.
    std::vector<uint8_t> bytes = ReadFileBytes(package);
    std::vector<uint8_t> header(EntryHeaderSize, 0);
    const int32_t magic = EntryMagic, size = 1000;
    std::memcpy(header.data(), &magic, 4);
    std::memcpy(header.data() + EntryFolderOffset, "xml", 3);
    std::memcpy(header.data() + EntryNameOffset, "cut.xml", 7);
    std::memcpy(header.data() + EntrySizeOffset, &size, 4);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), 10, 0);
    WriteFileBytes(package, bytes);
    Open(package);
    EXPECT_EQ(Title(), "demo.vrw[*] (read-only) - Mossgate");
    EXPECT_TRUE(Contains(Note(), "damaged")) << Note();
    EXPECT_TRUE(Contains(Note(), "vrw repair")) << Note();
    RenameFirstItem("Mine");
    EXPECT_EQ(ReadFileBytes(package), bytes);
    EXPECT_EQ(PendingEntries().size(), 1u);
}

TEST_F(PackageFileTest, APackageDeletedWhileOpenIsSaidAndNothingIsWrittenIntoIt) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    EXPECT_EQ(Title(), "demo.vrw[*] - Mossgate");
    EXPECT_FALSE(Form->PackageBar->isVisible());
    fs::remove(package);
    // Said without waiting for a write.
    QTest::qWait(1200);
    EXPECT_EQ(Title(), "demo.vrw[*] (gone) - Mossgate");
    EXPECT_TRUE(Contains(Note(), "gone")) << Note();

    RenameFirstItem("Mine");
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "is gone")) << Answers->Texts[0];
    // Closing asks; cancelling keeps the window and the edit.
    Answers->Handle = ClickIn("UnsavedBox", "UnsavedCancel");
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(PendingEntries().size(), 1u);
    Answers->Handle = ClickIn("UnsavedBox", "UnsavedDiscard");
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(fs::exists(package));
}

TEST_F(PackageFileTest, NewMakesAGameFromTheStarterNamedAfterItsFileAndOpensIt) {
    SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
    const std::string path = Dir / "orchard.vrw";
    Answers->Handle = ChooseFile(path);
    QTest::mouseClick(Form->ToolButton1, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(Title(), "orchard.vrw[*] - Mossgate");
    EXPECT_EQ(ChildTexts(NodeScenes), std::vector<std::string>{"Start"});
    EXPECT_EQ(ValueIn(path, "xml", "game.xml", "game/title"), "orchard");
    const std::string id = ValueIn(path, "xml", "game.xml", "game/gameid");
    EXPECT_TRUE(std::regex_match(id, std::regex("game-[0-9a-f]{16}"))) << id;
    // The Game page shows the title, and what is typed there is stored.
    EXPECT_EQ(Form->EGameTitle->text(), "orchard");
    TypeInto(Form->EGameTitle, "The Orchard");
    Click(NodeScenes, 0);
    EXPECT_EQ(ValueIn(path, "xml", "game.xml", "game/title"), "The Orchard");

    // A file that exists is never replaced.
    const std::vector<uint8_t> before = ReadFileBytes(path);
    Answers->Texts.clear();
    Form->New1->trigger();
    Settle();
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "already exists")) << Answers->Texts[0];
    EXPECT_EQ(ReadFileBytes(path), before);
    SetTemplateDirectory("");
}

TEST_F(PackageFileTest, SaveWritesThePageShownWithoutLeavingIt) {
    const std::string package = CopyOf("demo.vrw");
    Open(package);
    TypeInto(Form->MGameDescription, "Saved now");
    QTest::keyClick(Form->MGameDescription, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/description"), "Saved now");
    EXPECT_EQ(Page(), Form->TSGame);
    EXPECT_TRUE(Form->MGameDescription->hasFocus());
    // Typing on goes in at the next save.
    QTest::keyClicks(Form->MGameDescription, " and later");
    Form->Save1->trigger();
    EXPECT_EQ(ValueIn(package, "xml", "game.xml", "game/description"), "Saved now and later");
}

TEST_F(PackageFileTest, SaveAsWritesTheWholeGameToANewFileAndEditsThat) {
    const std::string package = CopyOf("demo.vrw");
    const std::string copy = Dir / "copy.vrw";
    Open(package);
    TypeInto(Form->MGameDescription, "In the copy");
    Answers->Handle = ChooseFile(copy);
    Form->SaveAs1->trigger();
    Settle();
    EXPECT_EQ(Title(), "copy.vrw[*] - Mossgate");
    EXPECT_EQ(ValueIn(copy, "xml", "game.xml", "game/description"), "In the copy");
    EXPECT_EQ(TDataFile(copy).Entries().size(), TDataFile(package).Entries().size());
    // Save As never writes over a file.
    const std::string other = CopyOf("starter.vrw");
    const std::vector<uint8_t> before = ReadFileBytes(other);
    Answers->Texts.clear();
    Answers->Handle = ChooseFile(other);
    Form->SaveAs1->trigger();
    Settle();
    ASSERT_EQ(Answers->Texts.size(), 1u);
    EXPECT_TRUE(Contains(Answers->Texts[0], "already exists")) << Answers->Texts[0];
    EXPECT_EQ(ReadFileBytes(other), before);
    EXPECT_EQ(Title(), "copy.vrw[*] - Mossgate");
}

TEST_F(PackageFileTest, RecentPackagesAreListedNewestFirstAndOpenAgain) {
    const std::string demo = CopyOf("demo.vrw");
    const std::string starter = CopyOf("starter.vrw");
    Open(demo);
    Open(starter);
    Open(demo);
    const QStringList expected = {QString::fromStdString(demo), QString::fromStdString(starter)};
    EXPECT_EQ(Form->RecentPackages(), expected);
    // A restart of the editor finds them.
    Reopen(starter);
    const QList<QAction*> entries = Form->RecentFiles->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text().toStdString(), starter);
    entries[1]->trigger();
    Settle();
    EXPECT_EQ(Title(), "demo.vrw[*] - Mossgate");
}
