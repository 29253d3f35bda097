// The "Music" and "Scripts" pages driven through the form's widgets, and the scene's track.
#include "editor/MediaDocs.h"
#include "editor/ScriptEdit.h"
#include "tests/editor/EditorSession.h"
#include "tools/gen/OggWriter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace edtest;

namespace {

// Gives the column-0 captions of the top-level rows in order, for comparison with package
// listings.
std::vector<std::string> ListTexts(const QTreeWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(0).toStdString());
    return texts;
}

// Reads the entry names from the package file on disk, so checks see what the editor stored.
std::vector<std::string> Folder(const std::string& package, const char* folder) {
    std::vector<std::string> entries;
    TDataFile(package).ListEntries(folder, entries);
    return entries;
}

// The ASSERT makes a missing or duplicate caption fail with that caption. Settle lets the
// selection handlers run first.
void Select(QTreeWidget& list, const std::string& caption) {
    const QList<QTreeWidgetItem*> found =
        list.findItems(QString::fromStdString(caption), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption;
    list.setCurrentItem(found.first());
    Settle();
}

// Gives "<no entry>" when ReadEntry fails, so a missing entry matches no expected content.
std::string ValueOf(const std::string& package, const char* folder, const std::string& name) {
    TMemoryStream bytes;
    if (TDataFile(package).ReadEntry(folder, name, bytes) < 0) return "<no entry>";
    return bytes.AsString();
}

// A real Ogg Vorbis stream from EncodeOggVorbis, so it passes the import's decode check and can be
// played. After import it is compared byte for byte.
std::string Ogg() {
    const std::vector<uint8_t> bytes = EncodeOggVorbis(ToneSamples(22050, 440, 0.5), 1, 22050);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

class MediaTest : public TEditorSession {
protected:
    std::string FileOnDisk(const std::string& name, const std::string& bytes) {
        const fs::path dir = fs::path(Dir / "files");
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // Settle after the click, so the button's results are in place before the test checks them.
    void Press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // Answers the Add button's file dialog with the path, then clears the handler so it answers no
    // later dialog.
    void Import(const std::string& path) {
        Answers->Handle = ChooseFile(path);
        Press(Form->BMusicAdd);
        Answers->Handle = nullptr;
    }
};

// A decodable .OGG is stored with a note. A file starting with "OggS" but with no stream is
// refused with a note starting "cannot be played". An .mp3 holding valid Ogg bytes is passed over.
TEST_F(MediaTest, TracksAreImportedAsTheyAreWhenTheyDecodeAndHeardUntilStopped) {
    const std::string package = Write(TGamePackage());
    Open(package);
    Click(NodeMusic);
    ASSERT_EQ(Page(), Form->TSMusic);
    const std::string ogg = Ogg();
    const struct {
        const char* File;
        std::string Bytes;
        bool Taken;
        const char* Note;
    } cases[] = {
        {"Garden.OGG", ogg, true, "\"Garden.OGG\" is in the package."},
        {"noise.ogg", "OggS and no stream", false, "\"noise.ogg\" cannot be played: Music:"},
        {"song.mp3", ogg, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Cleared so the prefix is checked against this import's note only.
        Form->MusicNote->clear();
        Import(FileOnDisk(c.File, c.Bytes));
        // An empty prefix matches any note, so for song.mp3 only the folder check below shows that
        // it was not stored.
        EXPECT_TRUE(Form->MusicNote->text().toStdString().rfind(c.Note, 0) == 0)
            << Form->MusicNote->text().toStdString();
    }
    // Only the Ogg file is stored, under its own name with the extension's case kept.
    EXPECT_EQ(Folder(package, "music"), std::vector<std::string>{"Garden.OGG"});
    EXPECT_EQ(ValueOf(package, "music", "Garden.OGG"), ogg) << "OGG stays OGG";
    EXPECT_EQ(ListTexts(*Form->ListMusic), std::vector<std::string>{"Garden.OGG"});

    // Play puts the track's quoted name in the note, and Stop clears the note. Delete on the
    // selected track must empty both the package folder and the list.
    Select(*Form->ListMusic, "Garden.OGG");
    Press(Form->BMusicPlay);
    EXPECT_TRUE(Contains(Form->MusicNote->text().toStdString(), "\"Garden.OGG\""));
    Press(Form->BMusicStop);
    EXPECT_EQ(Form->MusicNote->text(), "");
    Press(Form->BMusicDelete);
    EXPECT_TRUE(Folder(package, "music").empty());
    EXPECT_EQ(Form->ListMusic->topLevelItemCount(), 0);
}

// Selecting a script loads its text into the editor. New adds "script1.lua". Save stores the text
// whether or not it compiles and shows the compiler's verdict. Delete then takes the new script
// and leaves "door.lua".
TEST_F(MediaTest, ScriptsAreWrittenCheckedOnSaveAndDeleted) {
    const std::string package = Write(TGamePackage().Set("scripts", "door.lua", "return true\n"));
    Open(package);
    Click(NodeScripts);
    ASSERT_EQ(Page(), Form->TSScripts);
    EXPECT_EQ(ListTexts(*Form->ListScripts), std::vector<std::string>{"door.lua"});
    Select(*Form->ListScripts, "door.lua");
    EXPECT_EQ(Form->ScriptEdit->toPlainText(), "return true\n");

    Press(Form->BScriptNew);
    EXPECT_EQ(ListTexts(*Form->ListScripts), (std::vector<std::string>{"door.lua", "script1.lua"}));
    const struct {
        const char* Text;
        const char* Verdict;
    } cases[] = {
        {"game.say('hello')\n", "\"script1.lua\" is saved and compiles."},
        {"game.say('hello'\n\n", "script1.lua:3: ')' expected (to close '(' at line 1) near <eof>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Form->ScriptEdit->setPlainText(c.Text);
        Press(Form->BScriptSave);
        EXPECT_EQ(Form->ScriptProblem->text().toStdString(), c.Verdict);
        EXPECT_EQ(ValueOf(package, "scripts", "script1.lua"), c.Text) << "kept either way";
    }
    Press(Form->BScriptDelete);
    EXPECT_EQ(Folder(package, "scripts"), std::vector<std::string>{"door.lua"});
}

// The combo box lists "none" first, then the package's two tracks, making three items. A choice is
// stored in scenes.xml once the page is left, and choosing index 0 removes the element again.
TEST_F(MediaTest, TheScenePageChoosesTheScenesTrack) {
    const std::string package =
        Write(TGamePackage().Set("music", "a.ogg", Ogg()).Set("music", "b.ogg", Ogg()));
    Open(package);
    Click(NodeScenes, 0);
    ASSERT_EQ(Page(), Form->TSScenes);
    QComboBox& music = *Form->SceneMusic;
    ASSERT_EQ(music.count(), 3);
    EXPECT_EQ(music.currentIndex(), 0) << "no music by default";
    for (const auto& [index, stored] : {std::pair{2, "b.ogg"}, {0, "<no element>"}}) {
        SCOPED_TRACE(index);
        Click(NodeScenes, 0);
        // Chosen as a user does: the field has the focus, which leaving the page takes away.
        music.setFocus();
        Settle();
        music.setCurrentIndex(index);
        Click(NodeGame);
        // The scene's music is read from the package file, so this checks what leaving the page
        // wrote.
        EXPECT_EQ(ValueIn(package, "xml", "scenes.xml", "scenes/scene/music"), stored);
    }
}
