#pragma once
// The sound picker: a modal dialog listing the package's sound effects. The object pages ask
// it which sound an object plays.
#include "editor/LibraryViews.h"

class Tselectsoundfx : public TPickerDialog {
    Q_OBJECT
public:
    explicit Tselectsoundfx(QWidget* parent = nullptr);

    QTreeWidget* ListSoundFX = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

public slots:
    void FormShow();
    void bOKClick();
    void bCancelClick();

protected:
    void BeforeShow() override { FormShow(); }
};
