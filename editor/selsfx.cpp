/*
 * Builds the sound picker as a fixed-size dialog, with the sound list on the left and OK and
 * Cancel stacked at the top right. FormShow refills the list each time the dialog is about to
 * show.
 */
#include "editor/selsfx.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Tselectsoundfx::Tselectsoundfx(QWidget* parent)
    : TPickerDialog(parent, TLibrary::Sounds, "selectsoundfx") {
    setObjectName("selectsoundfx");
    ListSoundFX = MakeList("ListSoundFX", 250);
    MakeButtons(bOK, "bOK", bCancel, "bCancel");
    // Only the Cancel button answers Escape here; Enter is not bound to OK.
    bOK->setDefault(false);
    bOK->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(bOK);
    side->addWidget(bCancel);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListSoundFX, 1);
    layout->addLayout(side);
    resize(360, 260);
    setFixedSize(size());
}

void Tselectsoundfx::FormShow() {
    FillList();
}

// Clicking the button itself runs whatever its clicked signal is connected to.
void Tselectsoundfx::bOKClick() {
    bOK->click();
}

void Tselectsoundfx::bCancelClick() {
    bCancel->click();
}
