// The library pages and the pickers, driven through the form's widgets: importing files from
// disk, deleting entries, the previews and the Play button, and choosing with a picker.
#include "assets/TexturesDecode.h"
#include "editor/AssetLibrary.h"
#include "editor/LibraryViews.h"
#include "editor/selmesh.h"
#include "editor/selsfx.h"
#include "editor/seltex.h"
#include "sound/soundWav.h"
#include "tests/assets/MeshBytes.h"
#include "tests/editor/EditorSession.h"
#include "tests/sound/WavBytes.h"
#include "tests/support/ImageBytes.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace edtest;

namespace {

// A 3DS file with one object of three vertices and one face, built by meshbytes. The import test
// compares the stored entry with these same bytes, so 3DS entries must be stored unchanged.
std::string Box3DS() {
    using namespace meshbytes;
    return File(Object("box", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + Faces({{0, 1, 2}})));
}

// A MilkShape text model. The mesh preview expects it to load as FormatMilkShape with one mesh,
// and the import keeps its name "robot.TXT" unchanged.
const char* const TriangleMilkShape = "Frames: 1\nFrame: 1\nMeshes: 1\n\"tri\" 0 -1\n3\n"
                                      "0 0 0 0 0 0 -1\n0 1 0 0 0 1 -1\n0 0 1 0 1 0 -1\n"
                                      "1\n0 0 1\n1\n0 0 1 2 0 0 0 1\nMaterials: 0\nBones: 0\n";

// A RIFF WAV built from a fmt chunk and a data chunk of four zero bytes. The import test expects
// the stored "Bell.wav" to read back as WavFormatMono16.
std::string ShortWav() {
    const TBytes wav = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {0, 0, 0, 0})});
    return std::string(wav.begin(), wav.end());
}

// A 4 by 2 bitmap with every pixel red. The texture preview expects a 4x2 picture whose pixel (0,
// 0) is qRgb(255, 0, 0). The Wall.tga made from it must have 255 in channel 0 at (0, 0).
std::string RedBitmap() {
    return BitmapBytes(4, 2, [](int, int) { return TRGB{255, 0, 0}; });
}

// Encodes a 2x2 image of half-transparent green into PNG bytes in memory, so a real PNG can be
// imported and must come out as a Targa entry.
std::string Png() {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 0, 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Turns an entry's text into the byte vector that DecodeTGA and LoadWavBytes take.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Gives the column-0 captions of the top-level rows in their order. These are compared whole with
// package listings, so the list's order must match the package's.
std::vector<std::string> ListTexts(const QTreeWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(0).toStdString());
    return texts;
}

// Reads the entry names afresh from the package file on each call. A check therefore sees what the
// editor wrote to disk, not what the form shows.
std::vector<std::string> Folder(const std::string& package, const char* folder) {
    std::vector<std::string> entries;
    TDataFile(package).ListEntries(folder, entries);
    return entries;
}

// Gives "<no entry>" when ReadEntry returns a negative value, so a missing entry compares unequal
// to any expected content.
std::string EntryText(const std::string& package, const char* folder, const std::string& name) {
    TMemoryStream bytes;
    if (TDataFile(package).ReadEntry(folder, name, bytes) < 0) return "<no entry>";
    return bytes.AsString();
}

// The ASSERT makes a missing or duplicated caption fail with that caption; it returns only from
// this helper. Settle lets the form's selection handlers update the preview and notes before the
// caller checks them.
void Select(QTreeWidget& list, const std::string& caption) {
    const QList<QTreeWidgetItem*> found =
        list.findItems(QString::fromStdString(caption), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption;
    list.setCurrentItem(found.first());
    Settle();
}

// The page of each library, as the tree shows it.
struct TLibraryPage {
    // The tree node whose click must bring up this library's page.
    TTreeNode Node;
    // Member pointers into TForm1, so one test body can drive any library page through
    // Form.get()->*member.
    QWidget* TForm1::*Page;
    QTreeWidget* TForm1::*List;
    QPushButton* TForm1::*Add;
    QPushButton* TForm1::*Delete;
    // The package folder that holds this library's entries.
    const char* Folder;
};

// Meshes are stored under "3ds", whatever their format.
const TLibraryPage MeshesPage{Node3DMeshes,        &TForm1::TS3DMeshes,    &TForm1::List3DMeshes,
                              &TForm1::B3DMeshAdd, &TForm1::B3DMeshDelete, "3ds"};
// Textures are stored under "textures".
const TLibraryPage TexturesPage{NodeTextures,         &TForm1::TSTextures,     &TForm1::LVTextures,
                                &TForm1::BTextureAdd, &TForm1::BTextureDelete, "textures"};
// Sound effects are stored under "soundfx".
const TLibraryPage SoundsPage{NodeSoundFX,          &TForm1::tssoundfx,      &TForm1::ListSoundFX,
                              &TForm1::BSoundFXAdd, &TForm1::BSoundFXDelete, "soundfx"};

} // namespace

class LibraryTest : public TEditorSession {
protected:
    // Writes the bytes to Dir/folder/name, overwriting a file of that name, and returns the full
    // path for a file dialog to be answered with.
    std::string FileOnDisk(const std::string& name, const std::string& bytes,
                           const std::string& folder = "files") {
        const fs::path dir = fs::path(Dir / folder);
        fs::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // Writes the game to a package file and opens it in the form. It returns the path so tests can
    // read back what the editor stores there.
    std::string OpenGame(TGamePackage game = TGamePackage()) {
        const std::string package = Write(game);
        Open(package);
        return package;
    }
    // Clicks the library's node and checks that its page is the current one. EXPECT rather than
    // ASSERT lets the test go on and report later failures too.
    QTreeWidget& ShowLibrary(const TLibraryPage& library) {
        Click(library.Node);
        EXPECT_EQ(Page(), Form.get()->*library.Page);
        return *(Form.get()->*library.List);
    }
    // Chooses path in the page's file dialog, as a user types it.
    void Import(const TLibraryPage& library, const std::string& path) {
        // ChooseFile answers the Add button's file dialog. The handler is cleared afterwards, so
        // it cannot answer any later dialog.
        Answers->Handle = ChooseFile(path);
        QTest::mouseClick(Form.get()->*library.Add, Qt::LeftButton);
        Settle();
        Answers->Handle = nullptr;
    }
};

// Each case imports one file and expects the folder and the list to gain the stored name, or to
// stay as they were. Converted files change name: "Bell.WAV" becomes "Bell.wav" and "Wall.bmp"
// becomes "Wall.tga". 3DS and MilkShape files keep theirs.
TEST_F(LibraryTest, ImportsConvertWhatTheyTakeAndPassOverOtherKindsOfFile) {
    const struct {
        const TLibraryPage& Library;
        const char* File;
        std::string Bytes;
        const char* Entry; // nullptr: the file is passed over
    } cases[] = {
        {MeshesPage, "House.3DS", Box3DS(), "House.3DS"},
        {MeshesPage, "robot.TXT", TriangleMilkShape, "robot.TXT"},
        {MeshesPage, "tree.xyz", "bytes", nullptr},
        {SoundsPage, "Bell.WAV", ShortWav(), "Bell.wav"},
        {SoundsPage, "notes.doc", "bytes", nullptr},
        {TexturesPage, "Wall.bmp", RedBitmap(), "Wall.tga"},
        {TexturesPage, "photo.png", Png(), "photo.tga"},
    };
    // One package serves all the cases. Each expectation starts from what earlier cases stored,
    // with the new entry expected after them, e.g. ["Wall.tga", "photo.tga"] after the PNG.
    const std::string package = OpenGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        QTreeWidget& list = ShowLibrary(c.Library);
        // The list before the import is the base for both checks, so list and package must agree
        // entry for entry.
        const std::vector<std::string> before = ListTexts(list);
        Import(c.Library, FileOnDisk(c.File, c.Bytes));
        std::vector<std::string> expected = before;
        if (c.Entry) expected.push_back(c.Entry);
        EXPECT_EQ(Folder(package, c.Library.Folder), expected);
        EXPECT_EQ(ListTexts(list), expected);
    }
    // What the player reads: the images as Targa, the sound as 16-bit WAV.
    EXPECT_TRUE(DecodeTGA(Bytes(EntryText(package, "textures", "photo.tga"))).Ok);
    // The wall's Targa must decode, and channel 0 of its first pixel must be 255, as the red
    // bitmap gives.
    const TImageDecode wall = DecodeTGA(Bytes(EntryText(package, "textures", "Wall.tga")));
    ASSERT_TRUE(wall.Ok);
    EXPECT_EQ(wall.Image.PixelAt(0, 0)[0], 255);
    EXPECT_EQ(EntryText(package, "3ds", "House.3DS"), Box3DS()) << "3DS is kept as it is";
    EXPECT_EQ(LoadWavBytes(Bytes(EntryText(package, "soundfx", "Bell.wav"))).Format,
              WavFormatMono16);
    // No message box may appear, not even for the passed-over .xyz and .doc files, which are
    // skipped silently.
    EXPECT_TRUE(Answers->Texts.empty());
}

// An OBJ that names a material library is stored as cube.3ds. The texture its material names,
// wood.png, is brought along and stored as wood.tga.
TEST_F(LibraryTest, AModelBringsItsTexture) {
    const std::string package = OpenGame();
    ShowLibrary(MeshesPage);
    // The material and the texture are written to the same folder as the model before it is
    // imported.
    FileOnDisk("cube.mtl", "newmtl Wood\nmap_Kd wood.png\n");
    FileOnDisk("wood.png", Png());
    Import(MeshesPage, FileOnDisk("cube.obj", "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "usemtl Wood\nf 1 2 3\n"));
    EXPECT_EQ(Folder(package, "3ds"), std::vector<std::string>{"cube.3ds"});
    EXPECT_EQ(Folder(package, "textures"), std::vector<std::string>{"wood.tga"});
    EXPECT_TRUE(Answers->Texts.empty());
}

// Each failed import must give exactly one message that starts with "Cannot import" and the file's
// quoted name. Every library folder must stay empty afterwards.
TEST_F(LibraryTest, AFileThatCannotBeReadIsRefusedWithItsNameAndNothingIsStored) {
    const struct {
        const TLibraryPage& Library;
        const char* File;
        std::string Bytes;
    } cases[] = {
        {TexturesPage, "photo.png", "\x89PNG not really"},
        {SoundsPage, "wind.ogg", "OggS and nothing more"},
        {MeshesPage, "tree.obj", "f 4 5 6\n"},
        // The texture its material names is not there.
        {MeshesPage, "cube.obj",
         "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Wood\nf 1 2 3\n"},
    };
    // gone.png is never written, so the last case fails on the missing texture. Nothing of the
    // model may be stored either.
    FileOnDisk("cube.mtl", "newmtl Wood\nmap_Kd gone.png\n");
    const std::string package = OpenGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ShowLibrary(c.Library);
        // Cleared on each case, so the count of one belongs to this import alone.
        Answers->Texts.clear();
        Import(c.Library, FileOnDisk(c.File, c.Bytes));
        ASSERT_EQ(Answers->Texts.size(), 1u);
        // rfind with position 0 returns 0 only when the text starts with the prefix.
        EXPECT_EQ(Answers->Texts[0].rfind("Cannot import \"" + std::string(c.File) + "\": ", 0), 0u)
            << Answers->Texts[0];
        for (const char* folder : {"3ds", "textures", "soundfx"})
            EXPECT_TRUE(Folder(package, folder).empty()) << folder;
    }
}

// An entry "wall.tga" holding "old" exists. Importing "wall.bmp" converts it to that same name.
// The list must still have one row, and the entry must now decode as a Targa.
TEST_F(LibraryTest, ImportingANameThatExistsReplacesTheEntry) {
    const std::string package = OpenGame(TGamePackage().Set("textures", "wall.tga", "old"));
    QTreeWidget& list = ShowLibrary(TexturesPage);
    EXPECT_EQ(ListTexts(list), std::vector<std::string>{"wall.tga"});
    Import(TexturesPage, FileOnDisk("wall.bmp", RedBitmap()));
    EXPECT_EQ(ListTexts(list), std::vector<std::string>{"wall.tga"});
    EXPECT_TRUE(DecodeTGA(Bytes(EntryText(package, "textures", "wall.tga"))).Ok);
}

TEST_F(LibraryTest, AFileThatCannotBeReadLeavesTheEntryAsItWas) {
    const std::string package = OpenGame(TGamePackage().Set("soundfx", "bell.wav", "old"));
    // ImportAsset is called directly with a path that does not exist. It must throw EVrwError and
    // leave the entry's "old" content untouched.
    EXPECT_THROW(ImportAsset(TLibrary::Sounds, Dir / "gone/bell.wav"), EVrwError);
    EXPECT_EQ(EntryText(package, "soundfx", "bell.wav"), "old");
}

// Each page gets a fresh package with two entries. Delete with nothing selected must change
// nothing; with "a.x" selected it must take only that entry from both package and list. The
// entries' names and contents are not valid files, so Delete must not read them.
TEST_F(LibraryTest, DeleteTakesTheSelectedEntryAndNothingWithoutASelection) {
    for (const TLibraryPage* library : {&MeshesPage, &TexturesPage, &SoundsPage}) {
        SCOPED_TRACE(library->Folder);
        const std::string package = OpenGame(
            TGamePackage().Set(library->Folder, "a.x", "1").Set(library->Folder, "b.x", "2"));
        QTreeWidget& list = ShowLibrary(*library);
        QTest::mouseClick(Form.get()->*library->Delete, Qt::LeftButton);
        EXPECT_EQ(Folder(package, library->Folder), (std::vector<std::string>{"a.x", "b.x"}));
        Select(list, "a.x");
        QTest::mouseClick(Form.get()->*library->Delete, Qt::LeftButton);
        Settle();
        EXPECT_EQ(Folder(package, library->Folder), std::vector<std::string>{"b.x"});
        EXPECT_EQ(ListTexts(list), std::vector<std::string>{"b.x"});
    }
}

// Valid BMP and TGA entries show at their own size. The broken BMP shows no picture and a "cannot
// be shown" note. Selecting the PNG entry leaves the picture and note as they were.
TEST_F(LibraryTest, TexturePreviewsShowImagesAndSayWhyOthersCannotBeShown) {
    OpenGame(TGamePackage()
                 .Set("textures", "red.bmp", RedBitmap())
                 .Set("textures", "Blue.TGA",
                      TargaBytes(3, 5,
                                 [](int, int) {
                                     return TRGB{0, 0, 255};
                                 }))
                 .Set("textures", "broken.bmp", "BM not really")
                 .Set("textures", "photo.png", "\x89PNG"));
    QTreeWidget& list = ShowLibrary(TexturesPage);
    const struct {
        const char* Entry;
        QSize Size; // of the picture shown; empty for none
        bool Note;
    } cases[] = {
        {"red.bmp", {4, 2}, false}, {"Blue.TGA", {3, 5}, false},  {"broken.bmp", {0, 0}, true},
        {"red.bmp", {4, 2}, false}, {"photo.png", {4, 2}, false}, // left as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        Select(list, c.Entry);
        const QPixmap picture = Form->TexturePreview->pixmap();
        EXPECT_EQ(picture.size(), c.Size);
        EXPECT_EQ(Form->TexturePreviewBox->Note->text().contains("cannot be shown"), c.Note);
    }
    Select(list, "red.bmp");
    // Checks the colour as well as the size, so the picture must be decoded, not just sized.
    EXPECT_EQ(Form->TexturePreview->pixmap().toImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(Answers->Texts.empty());
}

// Both mesh formats must load as a model with one mesh named after its entry. The file with a
// single unknown chunk gives no model and a "cannot be shown" note.
TEST_F(LibraryTest, MeshPreviewsLoadBothFormatsAndSayWhyADamagedMeshCannotBeShown) {
    OpenGame(TGamePackage()
                 .Set("3ds", "House.3DS", Box3DS())
                 .Set("3ds", "robot.TXT", TriangleMilkShape)
                 .Set("3ds", "broken.3ds", meshbytes::File(meshbytes::Chunk(0x9999, "", 0))));
    QTreeWidget& list = ShowLibrary(MeshesPage);
    const struct {
        const char* Entry;
        int32_t Format; // 0: no model
    } cases[] = {{"House.3DS", Format3DS}, {"broken.3ds", 0}, {"robot.TXT", FormatMilkShape}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        Select(list, c.Entry);
        const TAll3DSMesh* model = Form->MeshPreview->Model();
        // ASSERT so that a missing model stops the case before it is dereferenced.
        ASSERT_EQ(model != nullptr, c.Format != 0);
        if (model) {
            EXPECT_EQ(model->Format, c.Format);
            EXPECT_EQ(model->MeshCount, 1u);
            EXPECT_EQ(model->Name, c.Entry);
        }
        EXPECT_EQ(Form->MeshPreview->Note->text().contains("cannot be shown"), c.Format == 0);
    }
    EXPECT_TRUE(Answers->Texts.empty());
}

// Play with nothing selected leaves the note empty. A valid WAV either plays or reports that there
// is no sound device. "wind.ogg", which holds only "OggS", must be refused with its name in the
// note. None of these opens a message box.
TEST_F(LibraryTest, PlayReadsTheSelectedSoundAndSaysWhenItCannotBePlayed) {
    OpenGame(
        TGamePackage().Set("soundfx", "bell.wav", ShortWav()).Set("soundfx", "wind.ogg", "OggS"));
    QTreeWidget& list = ShowLibrary(SoundsPage);
    QTest::mouseClick(Form->BSoundFXPlay, Qt::LeftButton);
    EXPECT_TRUE(Form->SoundFXNote->text().isEmpty()) << "nothing selected, nothing happens";
    Select(list, "bell.wav");
    QTest::mouseClick(Form->BSoundFXPlay, Qt::LeftButton);
    const QString played = Form->SoundFXNote->text();
    // Either note is accepted, since the result depends on whether the machine has a sound device.
    EXPECT_TRUE(played == "Playing \"bell.wav\"." || played.contains("no sound device"))
        << played.toStdString();
    Select(list, "wind.ogg");
    QTest::mouseClick(Form->BSoundFXPlay, Qt::LeftButton);
    EXPECT_TRUE(Form->SoundFXNote->text().startsWith("\"wind.ogg\" cannot be played"));
    EXPECT_TRUE(Answers->Texts.empty());
}

namespace {

// Each picker with its list and buttons.
struct TPickerCase {
    // Shown in SCOPED_TRACE to tell the three runs apart.
    const char* Name;
    const char* Folder;
    const char* Caption;
    // The picker and its controls are reached through the form passed in, so one table serves the
    // form of any test.
    std::function<TPickerDialog*(TForm1&)> Picker;
    std::function<QTreeWidget*(TForm1&)> List;
    std::function<QPushButton*(TForm1&)> Ok;
    std::function<QPushButton*(TForm1&)> Cancel;
};

// The three pickers, each with its package folder and the window title it must have.
const TPickerCase Pickers[] = {
    {"texture", "textures", "Dialog", [](TForm1& f) { return f.SelectTexture; },
     [](TForm1& f) { return f.SelectTexture->LVTextures; },
     [](TForm1& f) { return f.SelectTexture->OKBtn; },
     [](TForm1& f) { return f.SelectTexture->CancelBtn; }},
    {"mesh", "3ds", "Select 3D Mesh", [](TForm1& f) { return f.Select3DMesh; },
     [](TForm1& f) { return f.Select3DMesh->List3DMeshes; },
     [](TForm1& f) { return f.Select3DMesh->OKBtn; },
     [](TForm1& f) { return f.Select3DMesh->CancelBtn; }},
    {"sound", "soundfx", "selectsoundfx", [](TForm1& f) { return f.selectsoundfx; },
     [](TForm1& f) { return f.selectsoundfx->ListSoundFX; },
     [](TForm1& f) { return f.selectsoundfx->bOK; },
     [](TForm1& f) { return f.selectsoundfx->bCancel; }},
};

} // namespace

// For each picker, a fresh package gets "one.bmp" and "Two.3ds" in the picker's folder. The picker
// must list both, whatever their extensions. OK must give the chosen name, and any cancel must
// leave none.
TEST_F(LibraryTest, PickersGiveTheChosenNameWithOkAndNoneAfterCancel) {
    for (const TPickerCase& p : Pickers) {
        SCOPED_TRACE(p.Name);
        TGamePackage game;
        game.Set(p.Folder, "one.bmp", RedBitmap()).Set(p.Folder, "Two.3ds", Box3DS());
        const std::string package = OpenGame(game);
        TPickerDialog* picker = p.Picker(*Form);
        EXPECT_EQ(picker->windowTitle(), p.Caption);

        // OK with the second entry chosen.
        std::vector<std::string> listed;
        // Starts true, so the check that OK is disabled before a choice also fails if the handler
        // never ran.
        bool okWithoutChoice = true;
        Answers->Handle = [&](QWidget* modal) {
            // Returning false leaves any other modal window to other handling.
            if (modal != picker) return false;
            listed = ListTexts(*p.List(*Form));
            // Read before anything is selected: OK must be disabled until there is a choice.
            okWithoutChoice = p.Ok(*Form)->isEnabled();
            Select(*p.List(*Form), "Two.3ds");
            QTest::mouseClick(p.Ok(*Form), Qt::LeftButton);
            return true;
        };
        EXPECT_TRUE(picker->ShowPicker());
        EXPECT_EQ(picker->PickedName, "Two.3ds");
        // The picker must list exactly the package folder's entries, in the same order.
        EXPECT_EQ(listed, Folder(package, p.Folder));
        EXPECT_EQ(listed.size(), 2u);
        EXPECT_FALSE(okWithoutChoice);
        EXPECT_FALSE(picker->isVisible());

        // Cancel, Escape and the close box leave no name, also after an earlier pick.
        const std::function<void()> cancels[] = {
            [&] { QTest::mouseClick(p.Cancel(*Form), Qt::LeftButton); },
            [&] { QTest::keyClick(picker, Qt::Key_Escape); },
            [&] { picker->close(); },
        };
        // PickedName is preset to an earlier pick, and a row is selected before each cancel.
        // ShowPicker must still return false and clear the name, for the Cancel button, Escape and
        // close() alike.
        for (const auto& cancel : cancels) {
            picker->PickedName = "Two.3ds";
            Answers->Handle = [&](QWidget* modal) {
                if (modal != picker) return false;
                Select(*p.List(*Form), "one.bmp");
                cancel();
                return true;
            };
            EXPECT_FALSE(picker->ShowPicker());
            EXPECT_TRUE(picker->PickedName.isEmpty());
        }
        // Cleared so this handler answers no window in the next picker's run.
        Answers->Handle = nullptr;
    }
}
