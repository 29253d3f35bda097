#include "editor/selmesh.h"

#include "editor/GLPanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TSelect3DMesh::TSelect3DMesh(QWidget* parent)
    : TPickerDialog(parent, TLibrary::Meshes, "Select 3D Mesh") {
    setObjectName("Select3DMesh");
    List3DMeshes = MakeList("List3DMeshes", 200);
    Preview = new TMeshPreviewBox(nullptr, QSize(137, 109), false);
    GLMeshPreview = Preview->GLMeshPreview;
    MakeButtons(OKBtn, "OKBtn", CancelBtn, "CancelBtn");

    auto* side = new QVBoxLayout;
    side->addWidget(Preview);
    side->addStretch(1);
    side->addWidget(OKBtn);
    side->addWidget(CancelBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(List3DMeshes, 1);
    layout->addLayout(side);
    resize(420, 300);
    setFixedSize(size());
    Preview->ShowPanel(false);

    connect(List3DMeshes, &QTreeWidget::itemSelectionChanged, this,
            &TSelect3DMesh::List3DMeshesClick);
}

void TSelect3DMesh::FormShow() {
    FillList();
}

void TSelect3DMesh::BeforeShow() {
    FormShow();
    CentreOnScreen();
    Preview->ShowPanel(true);
    // A GL panel's first showing turns its window into a GL window, which the toolkit does
    // by making the window anew; a modal dialog made anew while it opens is no longer modal.
    // So the window is made once, unseen, before it first opens.
    if (!FPrepared && OpenGLAvailable()) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        show();
        hide();
        setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    FPrepared = true;
}

void TSelect3DMesh::AfterHide() {
    Preview->ShowPanel(false);
}

void TSelect3DMesh::OKBtnClick() {
    OKBtn->click();
}

void TSelect3DMesh::CancelBtnClick() {
    CancelBtn->click();
}

void TSelect3DMesh::List3DMeshesClick() {
    const std::string name = SingleSelection(*List3DMeshes);
    if (!name.empty()) Preview->ShowEntry(name);
}
