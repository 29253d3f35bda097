#pragma once
// The mesh picker: a modal dialog listing the package's meshes with a preview of the one
// selected. The scene's insert command asks it which mesh to place.
#include "editor/LibraryViews.h"

class TSelect3DMesh : public TPickerDialog {
    Q_OBJECT
public:
    explicit TSelect3DMesh(QWidget* parent = nullptr);

    QTreeWidget* List3DMeshes = nullptr;
    TMeshPreviewBox* Preview = nullptr;
    TGLPanel* GLMeshPreview = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void List3DMeshesClick();

protected:
    // The preview panel is shown only while the dialog is.
    void BeforeShow() override;
    void AfterHide() override;

private:
    bool FPrepared = false;
};
