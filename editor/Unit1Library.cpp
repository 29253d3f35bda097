// The resource libraries: the pages of meshes, textures and sound effects with import,
// delete and preview, the mesh preview's timer, and the pickers the object pages use.
#include "common/Errors.h"
#include "common/Stream.h"
#include "editor/AssetLibrary.h"
#include "editor/EditorDocs.h"
#include "editor/FormWidgets.h"
#include "editor/LibraryViews.h"
#include "editor/Unit1.h"
#include "editor/selmesh.h"
#include "editor/selsfx.h"
#include "editor/seltex.h"
#include "engine/vengine.h"
#include "sound/oooal.h"
#include "sound/music.h"
#include "sound/sound.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace formwidgets;

namespace {

// The dialog is parented to the form, so Qt's object tree deletes it with the form; callers keep
// the returned pointer and reuse the same dialog on every import, which also keeps the folder last
// browsed.
QFileDialog* ImportDialog(QWidget* parent, const char* name, const char* title,
                          const QStringList& filters, const char* suffix) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only one existing file can be chosen, so ImportInto reads just the first of the selected
    // files.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

// "Sound (*.wav *.WAV *.ogg *.OGG)": the dialog matches names with their letter case.
QString NameFilter(const char* caption, const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& extension : extensions) {
        const QString pattern = "*" + QString::fromStdString(extension);
        // Only two spellings of each extension are listed, as given and upper-cased; an extension
        // passed already in capitals yields the same pattern twice.
        patterns << pattern << pattern.toUpper();
    }
    return QString(caption) + " (" + patterns.join(' ') + ")";
}

QPushButton* Button(const char* name, const char* caption) {
    return Named(new QPushButton(caption), name);
}

// A library page: its header, then the list, the buttons and the preview side by side.
QWidget* LibraryPage(const char* name, const char* header, QTreeWidget* list,
                     std::initializer_list<QPushButton*> buttons, QWidget* preview) {
    // The list and the preview get equal stretch and the button column none, so the buttons keep
    // their natural width; the column's trailing stretch keeps them at its top. With a null
    // preview, as the sound page passes, the list takes all the spare width.
    QWidget* page = NamedPage(name);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Header(header));
    auto* body = new QHBoxLayout;
    body->addWidget(list, 1);
    auto* column = new QVBoxLayout;
    for (QPushButton* button : buttons) column->addWidget(button);
    column->addStretch(1);
    body->addLayout(column);
    if (preview) body->addWidget(preview, 1);
    layout->addLayout(body, 1);
    return page;
}

} // namespace

QWidget* TForm1::CreateMeshesPage() {
    List3DMeshes = NewLibraryList("List3DMeshes", 200);
    B3DMeshAdd = Button("B3DMeshAdd", "Add");
    B3DMeshDelete = Button("B3DMeshDelete", "Delete");
    // Light 0's fourth value comes from the engine's light, as the scene left it.
    MeshPreview = new TMeshPreviewBox(nullptr, QSize(200, 160), true);
    GLMeshPreview = MeshPreview->GLMeshPreview;
    // The list, buttons and preview become children of the returned page through the layouts, so
    // the page owns them.
    return LibraryPage("TS3DMeshes", "3D Meshes", List3DMeshes, {B3DMeshAdd, B3DMeshDelete},
                       MeshPreview);
}

QWidget* TForm1::CreateTexturesPage() {
    LVTextures = NewLibraryList("LVTextures", 200);
    BTextureAdd = Button("BTextureAdd", "Add");
    BTextureDelete = Button("BTextureDelete", "Delete");
    TexturePreviewBox = new TTexturePreviewBox;
    TexturePreview = TexturePreviewBox->TexturePreview;
    return LibraryPage("TSTextures", "Textures", LVTextures, {BTextureAdd, BTextureDelete},
                       TexturePreviewBox);
}

// The sound page has no preview widget; its note label goes under the list-and-buttons row
// instead.
QWidget* TForm1::CreateSoundFXPage() {
    ListSoundFX = NewLibraryList("ListSoundFX", 250);
    BSoundFXAdd = Button("BSoundFXAdd", "Add");
    BSoundFXDelete = Button("BSoundFXDelete", "Delete");
    BSoundFXPlay = Button("BSoundFXPlay", "Play");
    QWidget* page = LibraryPage("tssoundfx", "Sound FX", ListSoundFX,
                                {BSoundFXAdd, BSoundFXDelete, BSoundFXPlay}, nullptr);
    // Says what the Play button did: played, silent without a device, or why not.
    SoundFXNote = Named(new QLabel, "SoundFXNote");
    SoundFXNote->setWordWrap(true);
    // The page's layout is the vertical one LibraryPage made, so the label is added below the row
    // that holds the list and the buttons.
    page->layout()->addWidget(SoundFXNote);
    return page;
}

void TForm1::CreatePickers() {
    // The pickers are parented to the form, made once here, and live as long as the form does.
    SelectTexture = new TSelectTexture(this);
    Select3DMesh = new TSelect3DMesh(this);
    selectsoundfx = new Tselectsoundfx(this);
}

// Runs after the pages exist: it connects the library buttons and lists built by the Create
// functions, then the media pages, then the page switch and the preview timer.
void TForm1::WireLibraryPages() {
    CreatePickers();

    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {B3DMeshAdd, &TForm1::B3DMeshAddClick},
        {BTextureAdd, &TForm1::BTextureAddClick},
        {BSoundFXAdd, &TForm1::BSoundFXAddClick},
        {B3DMeshDelete, &TForm1::B3DMeshDeleteClick},
        {BTextureDelete, &TForm1::BTextureDeleteClick},
        {BSoundFXDelete, &TForm1::BSoundFXDeleteClick},
        {BSoundFXPlay, &TForm1::BSoundFXPlayClick}};
    // Every click runs its handler inside Guarded. The copy in the capture list is needed because
    // C++17 lambdas cannot capture a structured binding directly.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
    connect(List3DMeshes, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded([this] { List3DMeshesClick(); }); });
    connect(LVTextures, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded([this] { LVTexturesClick(); }); });
    WireMediaPages();
    // Every switch of the main screen refreshes the library page that becomes current; any other
    // page is ignored by RunLibraryShow.
    connect(MainEditScreen, &QTabWidget::currentChanged, this,
            [this] { RunLibraryShow(MainEditScreen->currentWidget()); });

    // The timer runs from wiring onward for the life of the form; on pages other than the meshes
    // page each tick only makes one comparison.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
}

void TForm1::RunLibraryShow(QWidget* page) {
    // With no game package open, nothing is listed, and each page keeps whatever rows it already
    // had. Each show handler is guarded on its own.
    if (!GamePackageOpen()) return;
    if (page == TS3DMeshes)
        Guarded([this] { TS3DMeshesShow(); });
    else if (page == TSTextures)
        Guarded([this] { TSTexturesShow(); });
    else if (page == tssoundfx)
        Guarded([this] { tssoundfxShow(); });
    else if (page == TSMusic)
        Guarded([this] { TSMusicShow(); });
    else if (page == TSScripts)
        Guarded([this] { TSScriptsShow(); });
}

void TForm1::TS3DMeshesShow() {
    FillLibraryList(*List3DMeshes, TLibrary::Meshes);
}

void TForm1::TSTexturesShow() {
    FillLibraryList(*LVTextures, TLibrary::Textures);
}

void TForm1::tssoundfxShow() {
    FillLibraryList(*ListSoundFX, TLibrary::Sounds);
}

QFileDialog* TForm1::ImportDialogOf(TLibrary library) {
    // Made when first used: a file dialog takes long to build, and most sessions import
    // nothing.
    switch (library) {
    // The model filter comes first and lists every extension the library imports; the two
    // single-format filters follow it.
    case TLibrary::Meshes:
        if (!Open3DS)
            Open3DS =
                ImportDialog(this, "Open3DS", "Select the 3DS file you want to import.",
                             {NameFilter("Models", ImportExtensions(library)),
                              NameFilter("3DS", {".3ds"}), NameFilter("Milkshape ASCII", {".txt"})},
                             "3ds");
        return Open3DS;
    case TLibrary::Textures:
        if (!OpenTextureImage)
            OpenTextureImage = ImportDialog(
                this, "OpenTextureImage", "Open Texture Image",
                {NameFilter("Images", {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tga"}),
                 "All files (*)"},
                "bmp");
        return OpenTextureImage;
    case TLibrary::Sounds:
        if (!OpenSFX)
            OpenSFX = ImportDialog(this, "OpenSFX", "Select a sound file",
                                   {NameFilter("Sound", ImportExtensions(library))}, "wav");
        return OpenSFX;
    }
    return nullptr;
}

void TForm1::ImportInto(TLibrary library, QTreeWidget* list) {
    // The dialog is built on first use. Cancelling, or accepting with no file, returns before
    // anything changes.
    QFileDialog* dialog = ImportDialogOf(library);
    if (dialog->exec() != QDialog::Accepted) return;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) return;
    // QFile::encodeName turns the path into the local 8-bit file-name encoding, which is the form
    // the std::string import functions receive.
    const std::string path = QFile::encodeName(files.first()).toStdString();
    // When ImportAllowed refuses, the function returns with no beep and no refresh.
    if (!ImportAllowed(library, path)) return;
    ImportAsset(library, path);
    // The beep confirms the import. If ImportAsset throws, neither the beep nor the refill
    // happens, and the exception goes on to the Guarded wrapper around the click.
    QApplication::beep();
    FillLibraryList(*list, library);
}

void TForm1::DeleteFrom(TLibrary library, QTreeWidget* list) {
    // An empty name leaves the library untouched. Otherwise the list is refilled from the library,
    // so the deleted entry drops out of it.
    const std::string name = SingleSelection(*list);
    if (name.empty()) return;
    DeleteAsset(library, name);
    FillLibraryList(*list, library);
}

void TForm1::B3DMeshAddClick() {
    ImportInto(TLibrary::Meshes, List3DMeshes);
}

void TForm1::BTextureAddClick() {
    ImportInto(TLibrary::Textures, LVTextures);
}

void TForm1::BSoundFXAddClick() {
    ImportInto(TLibrary::Sounds, ListSoundFX);
}

void TForm1::B3DMeshDeleteClick() {
    DeleteFrom(TLibrary::Meshes, List3DMeshes);
}

void TForm1::BTextureDeleteClick() {
    DeleteFrom(TLibrary::Textures, LVTextures);
}

void TForm1::BSoundFXDeleteClick() {
    DeleteFrom(TLibrary::Sounds, ListSoundFX);
}

void TForm1::List3DMeshesClick() {
    const std::string name = SingleSelection(*List3DMeshes);
    // When the selection is cleared, the name is empty and the preview keeps showing the last
    // entry.
    if (!name.empty()) MeshPreview->ShowEntry(name);
}

void TForm1::LVTexturesClick() {
    const std::string name = SingleSelection(*LVTextures);
    if (!name.empty()) TexturePreviewBox->ShowEntry(name);
}

void TForm1::BSoundFXPlayClick() {
    const std::string name = SingleSelection(*ListSoundFX);
    std::vector<uint8_t> bytes;
    // With nothing selected, or an asset that cannot be read, the function returns at once. The
    // sound already playing goes on, and the note is left unchanged.
    if (name.empty() || !ReadAsset(TLibrary::Sounds, name, bytes)) return;
    // The sound played before stops: one preview at a time.
    FPlayedSound.reset();
    std::unique_ptr<TAlObject> sound;
    // The constructor sits inside the try as well, so an EVrwError from it is reported in the note
    // just like a load failure. Any other exception goes to Guarded. In either case the previous
    // sound has already stopped.
    try {
        sound = std::make_unique<TAlObject>();
        // The bytes are moved into the stream, so the vector is empty afterwards.
        TMemoryStream stream(std::move(bytes));
        sound->LoadFromStream(stream);
    } catch (const EVrwError& e) {
        SoundFXNote->setText(QText("\"" + name + "\" cannot be played: " + e.what()));
        return;
    }
    // A sound made to loop in the scene is heard once here.
    sound->Looping = 0;
    sound->Play();
    SoundFXNote->setText(QText(sound->Silent() ? "\"" + name +
                                                     "\" is read; there is no sound "
                                                     "device to play it on."
                                               : "Playing \"" + name + "\"."));
    // The member keeps the object alive while it plays; left in the local pointer, it would be
    // destroyed on return and the sound with it.
    FPlayedSound = std::move(sound);
}

void TForm1::Timer1Timer() {
    // At the 100 ms interval this redraws the mesh preview ten times a second, and only while the
    // meshes page is current.
    if (MainEditScreen->currentWidget() == TS3DMeshes) MeshPreview->Redraw();
}

void TForm1::ReleaseLibraryObjects() {
    // The sound belongs to the device the open package opened; it goes before the device.
    FPlayedSound.reset();
    SoundFXNote->clear();
    ReleaseMediaObjects();
    // What the previews show belongs to that package too.
    MeshPreview->Clear();
    TexturePreviewBox->Clear();
}
