/*
 * Builds the shared library widgets and the picker frame: a one-column entry list, a texture
 * preview that converts decoded images to QImage, a mesh preview that drives a GL panel through
 * three handlers, and a modal picker base. The mesh preview loads a model in ShowEntry, uploads
 * its textures into the panel's context on the first draw that has a package, and deletes them in
 * that context before the model is replaced or dropped.
 */
#include "editor/LibraryViews.h"

#include "assets/gl3ds.h"
#include "assets/vrender.h"
#include "editor/GLPanel.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QOpenGLContext>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <exception>

// Source row 0 lands on the last scanline: in an image 4 rows high, y = 0 goes to scanline 3 and y
// = 3 to scanline 0. BGR swaps its first and third bytes, and only RGBA carries alpha; the other
// formats come out opaque.
QImage ToQImage(const TImage& image) {
    QImage out(image.Width, image.Height, QImage::Format_ARGB32);
    for (int32_t y = 0; y < image.Height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(image.Height - 1 - y));
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint8_t* p = image.PixelAt(x, y);
            switch (image.Format) {
            case TPixelFormat::BGR:
                row[x] = qRgb(p[2], p[1], p[0]);
                break;
            case TPixelFormat::RGB:
                row[x] = qRgb(p[0], p[1], p[2]);
                break;
            case TPixelFormat::RGBA:
                row[x] = qRgba(p[0], p[1], p[2], p[3]);
                break;
            }
        }
    }
    return out;
}

namespace {

constexpr const char* NoOpenGLNote = "Meshes cannot be previewed: this display has no OpenGL.";

QLabel* NoteLabel(const char* objectName) {
    auto* note = new QLabel;
    note->setObjectName(objectName);
    note->setWordWrap(true);
    return note;
}

} // namespace

QTreeWidget* NewLibraryList(const char* objectName, int columnWidth) {
    auto* list = new QTreeWidget;
    list->setObjectName(objectName);
    list->setColumnCount(1);
    list->setHeaderLabels({"Name"});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setMinimumSectionSize(50);
    list->setColumnWidth(0, columnWidth);
    return list;
}

void FillLibraryList(QTreeWidget& list, TLibrary library) {
    // Everything is read first: a package that cannot be listed leaves the list as it was.
    const std::vector<std::string> entries = ListLibrary(library);
    list.clear();
    for (const std::string& entry : entries) new QTreeWidgetItem(&list, {QText(entry)});
}

std::string SingleSelection(const QTreeWidget& list) {
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    // No selection and several selected items both give the empty string, which callers treat as
    // nothing chosen.
    return selected.size() == 1 ? DocText(selected.first()->text(0)) : std::string();
}

TTexturePreviewBox::TTexturePreviewBox(QWidget* parent) : QWidget(parent) {
    setObjectName("TexturePreviewBox");
    ScrollBox = new QScrollArea;
    ScrollBox->setObjectName("ScrollBox1");
    TexturePreview = new QLabel;
    TexturePreview->setObjectName("TexturePreview");
    TexturePreview->setAutoFillBackground(true);
    // The scroll area takes the label and scrolls it once it grows past the visible area.
    ScrollBox->setWidget(TexturePreview);
    Note = NoteLabel("TexturePreviewNote");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(Note);
}

void TTexturePreviewBox::ShowEntry(const std::string& name) {
    const TTexturePreview preview = ReadTexturePreview(name);
    // Entries the reader does not show leave both picture and note as they were.
    if (!preview.Shown) return;
    if (preview.Ok) {
        // The picture goes over the image's background colour, which shows through where the
        // picture is transparent.
        TexturePreview->setPixmap(QPixmap::fromImage(ToQImage(preview.Image)));
        Note->clear();
    } else {
        TexturePreview->setPixmap(QPixmap());
        Note->setText(QText("\"" + name + "\" cannot be shown: " + preview.Problem));
    }
    // Resizes the label to the new pixmap, or shrinks it when the pixmap is empty, so the scroll
    // range follows the picture.
    TexturePreview->adjustSize();
}

void TTexturePreviewBox::Clear() {
    TexturePreview->setPixmap(QPixmap());
    TexturePreview->adjustSize();
    Note->clear();
}

TMeshPreviewBox::TMeshPreviewBox(QWidget* parent, QSize panelSize, bool engineLight)
    : QWidget(parent), FEngineLight(engineLight) {
    setObjectName("MeshPreviewBox");
    GLMeshPreview = new TGLPanel;
    GLMeshPreview->setObjectName("GLMeshPreview");
    GLMeshPreview->setMinimumSize(panelSize);
    GLMeshPreview->SetGLFlags({GLf_DOUBLEBUFFER, GLf_DRAW_TO_WINDOW, GLf_SUPPORT_OPENGL});
    GLMeshPreview->OnGLInit = [this] { GLMeshPreviewGLInit(); };
    GLMeshPreview->OnResize = [this] { GLMeshPreviewResize(); };
    // The timer redraws the preview: a model that fails to draw is logged, not shown in a box
    // ten times a second.
    GLMeshPreview->OnGLDraw = [this] {
        try {
            GLMeshPreviewGLDraw();
        } catch (const std::exception& e) {
            Log(e.what(), "GLMeshPreview");
        }
    };
    Note = NoteLabel("MeshPreviewNote");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GLMeshPreview, 1);
    layout->addWidget(Note);
    // Runs at construction so that, without OpenGL, the panel starts hidden and the note already
    // says why.
    ShowPanel(true);
}

void TMeshPreviewBox::ShowPanel(bool shown) {
    const bool gl = OpenGLAvailable();
    GLMeshPreview->setVisible(shown && gl);
    if (!gl) Note->setText(NoOpenGLNote);
}

TMeshPreviewBox::~TMeshPreviewBox() {
    // The panel is still alive here: it is a child of this box through the layout, and QWidget
    // deletes children only after this body.
    ReleaseModel();
}

void TMeshPreviewBox::ReleaseModel() {
    // Textures exist in the panel's context only after a draw has prepared the model, and can be
    // deleted only while that context exists.
    if (FModel && FPrepared && GLMeshPreview->ContextReady()) {
        // This runs outside the handlers, where another panel's context may be current, and the
        // ids would otherwise be deleted there.
        GLMeshPreview->makeCurrent();
        for (const T3DSMaterial& material : FModel->Materials) {
            if (material.TextureId != 0) glDeleteTextures(1, &material.TextureId);
        }
    }
    FModel.reset();
    FPrepared = false;
}

void TMeshPreviewBox::ShowEntry(const std::string& name) {
    TMeshPreview preview = ReadMeshPreview(name);
    // The old model goes even when the new entry cannot be read, so a failed entry leaves an empty
    // preview.
    ReleaseModel();
    FModel = std::move(preview.Model);
    if (!FModel)
        Note->setText(QText("\"" + name + "\" cannot be shown: " + preview.Problem));
    else
        Note->setText(OpenGLAvailable() ? QString() : NoOpenGLNote);
    Redraw();
}

void TMeshPreviewBox::Clear() {
    ReleaseModel();
    if (OpenGLAvailable()) Note->clear();
    Redraw();
}

void TMeshPreviewBox::Redraw() {
    GLMeshPreview->Redraw();
}

void TMeshPreviewBox::GLMeshPreviewGLInit() {
    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha 0.4 or less are discarded before blending, so the cut-out parts of
    // textures write no depth.
    glAlphaFunc(GL_GREATER, 0.4f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    const GLfloat position[4] = {1.0f, 1.0f, 1.0f,
                                 FEngineLight ? WorldState.LightPosition[3] : 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void TMeshPreviewBox::GLMeshPreviewResize() {
    const qreal scale = GLMeshPreview->devicePixelRatioF();
    const int width = static_cast<int>(GLMeshPreview->width() * scale);
    // Sizes are in framebuffer pixels: a 200 by 150 panel at scale 2 gives a 400 by 300 viewport
    // with aspect 1.33. Height is at least 1, so the division is never by zero.
    const int height = std::max(1, static_cast<int>(GLMeshPreview->height() * scale));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The far plane at 100 keeps the model, drawn at depth 50, inside the view volume.
    gluPerspective(30.0, static_cast<double>(width) / height, 1.0, 100.0);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);
    Redraw();
}

void TMeshPreviewBox::GLMeshPreviewGLDraw() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Clearing comes first, so an empty preview shows the clear colour.
    if (!FModel) return;
    // The textures go into this panel's context, the first time the model is drawn here.
    if (!FPrepared && WorldState.Package) {
        PreloadMaterials(*FModel, *WorldState.Package);
        FPrepared = true;
    }
    // The animation steps once per draw, so its pace follows how often the panel is redrawn.
    FModel->AdvanceAnimation();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -50.0f);
    FModel->DrawModel();
    glPopMatrix();
}

TPickerDialog::TPickerDialog(QWidget* parent, TLibrary library, const char* caption)
    : QDialog(parent), FLibrary(library) {
    setWindowTitle(caption);
    setModal(true);
}

QTreeWidget* TPickerDialog::MakeList(const char* objectName, int columnWidth) {
    FList = NewLibraryList(objectName, columnWidth);
    // OK is enabled only while exactly one item with a non-empty caption is selected.
    connect(FList, &QTreeWidget::itemSelectionChanged, this,
            [this] { FOk->setEnabled(!SingleSelection(*FList).empty()); });
    // A double click chooses the entry, as OK does.
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FOk->isEnabled()) FOk->click();
    });
    return FList;
}

void TPickerDialog::MakeButtons(QPushButton*& ok, const char* okName, QPushButton*& cancel,
                                const char* cancelName) {
    ok = new QPushButton("OK");
    ok->setObjectName(okName);
    ok->setDefault(true);
    ok->setEnabled(false);
    FOk = ok;
    cancel = new QPushButton("Cancel");
    cancel->setObjectName(cancelName);
    connect(ok, &QPushButton::clicked, this, [this] {
        TakeSelection();
        // OK without an entry does nothing (the button is off then).
        if (!PickedName.isEmpty()) accept();
    });
    // Cancel goes through the reject override, which clears PickedName.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TPickerDialog::ShowPicker() {
    BeforeShow();
    const bool ok = exec() == QDialog::Accepted;
    // AfterHide runs with the dialog already hidden.
    hide();
    AfterHide();
    return ok;
}

void TPickerDialog::CentreOnScreen() {
    // Without a screen, the dialog stays where it is. Matching the rectangle centres puts the
    // dialog's middle on the middle of the screen's usable area.
    if (const QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

void TPickerDialog::FillList() {
    FillLibraryList(*FList, FLibrary);
    // Refilling drops the selection, so OK is turned off to match.
    FOk->setEnabled(false);
}

void TPickerDialog::TakeSelection() {
    // PickedName stays empty unless exactly one item is selected.
    PickedName = QText(SingleSelection(*FList));
}

void TPickerDialog::DropSelection() {
    PickedName.clear();
}

void TPickerDialog::reject() {
    // Escape and the close box cancel as the Cancel button does: no name from an earlier
    // choice is left for the caller.
    DropSelection();
    QDialog::reject();
}
