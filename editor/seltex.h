#pragma once
// The texture picker: a modal dialog listing the package's textures with a preview of the
// one selected. The object pages ask it which texture to put on an object.
#include "editor/LibraryViews.h"

class TSelectTexture : public TPickerDialog {
    Q_OBJECT
public:
    explicit TSelectTexture(QWidget* parent = nullptr);

    QTreeWidget* LVTextures = nullptr;
    TTexturePreviewBox* Preview = nullptr;
    QLabel* TexturePreview = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void LVTexturesClick();

protected:
    void BeforeShow() override {
        FormShow();
        CentreOnScreen();
    }
};
