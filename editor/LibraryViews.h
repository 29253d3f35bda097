#pragma once
// The pieces the library pages and the pickers share: the list of a folder's entries, the
// texture preview, the mesh preview, and the frame of a picker dialog.
#include "editor/AssetLibrary.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QImage;
class QLabel;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class TAll3DSMesh;
class TGLPanel;

// Whether the window system gives OpenGL contexts (the offscreen platform does not): without
// them a GL panel must stay hidden, as the toolkit cannot show one.

// The decoded picture as the screen shows it: rows top first, red-green-blue order.
QImage ToQImage(const TImage& image);

// A list view with the one column "Name": one item per entry of a folder.
QTreeWidget* NewLibraryList(const char* objectName, int columnWidth);
// Refills the list from the package, in the store's listing order.
void FillLibraryList(QTreeWidget& list, TLibrary library);
// The caption of the selected item when exactly one is selected, else empty.
std::string SingleSelection(const QTreeWidget& list);

// The image TexturePreview, which sizes itself to the picture, in a scroll box, and under it
// a line that says why a picture cannot be shown.
class TTexturePreviewBox : public QWidget {
public:
    explicit TTexturePreviewBox(QWidget* parent = nullptr);
    // Shows the entry's picture (bitmaps and Targa images); other entries leave the preview
    // as it was.
    void ShowEntry(const std::string& name);
    void Clear();

    QScrollArea* ScrollBox = nullptr;
    QLabel* TexturePreview = nullptr;
    QLabel* Note = nullptr;
};

// The mesh preview: a GL panel that draws the current model 50 units in front of the eye,
// and a line that says why an entry cannot be shown. The model stays loaded until the next
// entry replaces it.
class TMeshPreviewBox : public QWidget {
public:
    // The panel gets objectName GLMeshPreview. Light 0 stands at (1, 1, 1, w): w is 1, or on
    // the library page the engine light's fourth value when the panel is first shown.
    TMeshPreviewBox(QWidget* parent, QSize panelSize, bool engineLight);
    ~TMeshPreviewBox() override;
    // Loads the entry and redraws; a missing or damaged entry empties the preview.
    void ShowEntry(const std::string& name);
    // Drops the model (another package is opened).
    void Clear();
    void Redraw();
    // Shows or hides the panel; it stays hidden where there is no OpenGL.
    void ShowPanel(bool shown);
    const TAll3DSMesh* Model() const { return FModel.get(); }

    // The panel's handlers.
    void GLMeshPreviewGLInit();
    void GLMeshPreviewResize();
    void GLMeshPreviewGLDraw();

    TGLPanel* GLMeshPreview = nullptr;
    QLabel* Note = nullptr;

private:
    // Deletes the model's textures in the panel's context, then the model.
    void ReleaseModel();

    bool FEngineLight;
    std::unique_ptr<TAll3DSMesh> FModel;
    // Whether the model's textures have been loaded into the panel's context.
    bool FPrepared = false;
};

// A modal picker of one folder's entries: list, OK and Cancel. PickedName is the caption of
// the entry chosen with OK, and empty after Cancel, Escape or the close box.
class TPickerDialog : public QDialog {
public:
    // Shows the dialog modally (the list refilled) and hides it afterwards; true when it was
    // closed with OK.
    bool ShowPicker();
    QString PickedName;

protected:
    TPickerDialog(QWidget* parent, TLibrary library, const char* caption);
    // The list, made once by the derived dialog; OK is enabled while an entry is selected.
    QTreeWidget* MakeList(const char* objectName, int columnWidth);
    // The OK button is the default one; Cancel answers the Escape key.
    void MakeButtons(QPushButton*& ok, const char* okName, QPushButton*& cancel,
                     const char* cancelName);
    // The list filled from the folder.
    void FillList();
    // Places the dialog in the middle of its screen (rather than over the main window).
    void CentreOnScreen();
    // OK: PickedName := the selected entry; Cancel: PickedName := empty.
    void TakeSelection();
    void DropSelection();
    void reject() override;
    // Runs before the dialog shows (the derived dialog's FormShow, which fills the list) and
    // after it has gone.
    virtual void BeforeShow() = 0;
    virtual void AfterHide() {}

    QTreeWidget* FList = nullptr;
    QPushButton* FOk = nullptr;

private:
    TLibrary FLibrary;
};
