/*
 * Builds the texture picker: the list on the left, the preview taking the spare width, and OK and
 * Cancel right-aligned beneath. Selecting a single row shows that texture in the preview.
 */
#include "editor/seltex.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TSelectTexture::TSelectTexture(QWidget* parent)
    : TPickerDialog(parent, TLibrary::Textures, "Dialog") {
    setObjectName("SelectTexture");
    LVTextures = MakeList("LVTextures", 200);
    Preview = new TTexturePreviewBox;
    TexturePreview = Preview->TexturePreview;
    MakeButtons(OKBtn, "OKBtn", CancelBtn, "CancelBtn");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* body = new QHBoxLayout;
    body->addWidget(LVTextures);
    body->addWidget(Preview, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(520, 340);
    setFixedSize(size());

    // Selection changes made by code also reach the preview, not only clicks.
    connect(LVTextures, &QTreeWidget::itemSelectionChanged, this, &TSelectTexture::LVTexturesClick);
}

void TSelectTexture::FormShow() {
    // Runs from BeforeShow on every opening, so the list follows the package as it is now.
    FillList();
    // A pick from an earlier showing is forgotten.
    DropSelection();
}

void TSelectTexture::OKBtnClick() {
    OKBtn->click();
}

void TSelectTexture::CancelBtnClick() {
    CancelBtn->click();
}

void TSelectTexture::LVTexturesClick() {
    const std::string name = SingleSelection(*LVTextures);
    // When the name is empty the preview keeps what it showed.
    if (!name.empty()) Preview->ShowEntry(name);
}
