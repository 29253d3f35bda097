// The one undo stack: every entry the editor writes into the package becomes a command on it
// (EntryUndo), the scene's object edits included (SceneUndo); undo and redo put the entry
// back and show it again wherever the form shows it.
#include "editor/DialogDocs.h"
#include "editor/EditorDocs.h"
#include "editor/EntryUndo.h"
#include "editor/GLPanel.h"
#include "editor/ImageList.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "package/DataFile.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

void TForm1::CreateUndo() {
    auto action = [this](const char* name, const char* caption, int picture,
                         const QKeySequence& key) {
        auto* a = new QAction(MainButtonBar[picture], caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setEnabled(false);
        // The shortcuts work wherever the focus is in the window.
        addAction(a);
        return a;
    };
    Undo1 = action("Undo1", "Undo", Picture::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = action("Redo1", "Redo", Picture::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Undo also takes back what is typed on a page and not written yet: it is on while a
    // package is open, even before anything is on the stack.
    connect(UndoStack, &QUndoStack::canUndoChanged, Undo1,
            [this](bool can) { Undo1->setEnabled(can || GamePackageOpen()); });
    connect(UndoStack, &QUndoStack::canRedoChanged, Redo1, &QAction::setEnabled);
    connect(UndoStack, &QUndoStack::undoTextChanged, Undo1, [this](const QString& text) {
        Undo1->setText(text.isEmpty() ? QString("Undo") : "Undo " + text);
    });
    connect(UndoStack, &QUndoStack::redoTextChanged, Redo1, [this](const QString& text) {
        Redo1->setText(text.isEmpty() ? QString("Redo") : "Redo " + text);
    });
    connect(Undo1, &QAction::triggered, this, [this] { Guarded([this] { Undo1Click(); }); });
    connect(Redo1, &QAction::triggered, this, [this] { Guarded([this] { Redo1Click(); }); });
    ToolButton4->setDefaultAction(Undo1);
    ToolButton5->setDefaultAction(Redo1);

    SetEntryRecorder([this](TEntryChange change) {
        UndoStack->push(new TEntryCommand(
            std::move(change), [this](const std::string& folder, const std::string& name) {
                EntryRestored(folder, name);
            }));
        RequestProblems();
    });
}

void TForm1::Undo1Click() {
    // What was typed on a page is written first: undo then takes that back first. The scene
    // tabs' changes are on the stack already, each written as it was made.
    if (!FExits->Leave(ObjectProperties)) return;
    UndoStack->undo();
}

void TForm1::Redo1Click() {
    if (!FExits->Leave(ObjectProperties)) return;
    UndoStack->redo();
}

void TForm1::EntryRestored(const std::string& folder, const std::string& name) {
    Guarded([&] {
        if (SameEntryName(folder, "dialogs") && !EditorState.CurrentDialogEntry.empty() &&
            SameEntryName(name, EditorState.CurrentDialogEntry + ".xml")) {
            if (WorldState.Package->EntryExists(folder, name)) {
                SelectDialog(name);
            } else {
                EditorState.Dialog.reset();
                EditorState.CurrentDialogEntry.clear();
            }
        }
        const bool worldShown = SameEntryName(folder, "worlds") && WorldState.World &&
                                SameEntryName(name, WorldState.CurrentWorldEntry);
        ReloadDocumentOf(folder, name);
        FillTree();
        if (worldShown) WorldChanged();
        RefreshShownPage();
    });
    RequestProblems();
}

void TForm1::RefreshShownPage() {
    // The node shown may have gone with the change taken back: its parent's page then.
    if (FRouted.Top >= 0 && !(KeyOf(GameManagementTree->currentItem()) == FRouted)) {
        SelectNode({FRouted.Top, {}});
        RouteTreeClick();
        return;
    }
    QWidget* page = MainEditScreen->currentWidget();
    if (page == TSDialogs) {
        Guarded([this] { TSDialogsShow(); });
        return;
    }
    if (page == TS3DMeshes || page == TSTextures || page == tssoundfx) {
        RunLibraryShow(page);
        return;
    }
    const std::pair<QWidget*, QTabWidget*> tabbed[] = {
        {TSGame, PCGameInfo}, {TSScenes, PCScenes}, {TSItems, PCItems}, {TSEvents, PCEvents}};
    for (const auto& [shown, tabs] : tabbed) {
        // The scene view follows its world by itself (WorldChanged); showing its tab again
        // would put the camera back at the start.
        if (page == shown && tabs->currentWidget() != TSScenesEdit)
            RunShowHandler(tabs->currentWidget());
    }
}
