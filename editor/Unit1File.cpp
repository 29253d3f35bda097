// The package as a file: File > New, Save, Save As and the recent packages; what the window's
// title and the bar under the tool bars say of the open package; the author's choice when
// another program changed an entry the editor is writing; and what closing does with edits
// that could not be written.
#include "common/Errors.h"
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/PackageWrites.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Upper bound on the length of the Open Recent list.
constexpr int MaxRecentPackages = 8;

// The settings file lives under XDG_CONFIG_HOME, or under ~/.config when that variable is empty or
// unset.
QString SettingsFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + "/.config";
    return config + "/mossgate/editor.ini";
}

// Builds the save-mode dialog shared by New and Save As. The default suffix adds .vrw to a name
// typed without one.
QFileDialog* PackageDialog(QWidget* parent, const char* name, const QString& title) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A file that exists is refused with its reason, not replaced after a question.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter("Mossgate (*.vrw *.VRW)");
    dialog->setDefaultSuffix("vrw");
    return dialog;
}

std::string FilePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Sets up the File commands, the package state bar, and the hooks of the package writer.
// UpdatePackageState, called at the end, touches Save1, SaveAs1 and Export1, so all of them must
// exist first.
void TForm1::CreateFileCommands() {
    FClaim = std::make_unique<TPackageClaim>();
    QMenu* file = MainMenu1->findChild<QMenu*>("File1");
    RecentFiles = new QMenu("Open Recent", file);
    RecentFiles->setObjectName("RecentFiles");
    // Open Recent goes just above Save.
    file->insertMenu(Save1, RecentFiles);
    SaveAs1 = new QAction("Save As...", this);
    SaveAs1->setObjectName("SaveAs1");
    file->insertAction(Exit1, SaveAs1);
    New1->setShortcut(QKeySequence::New);
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1->setShortcut(QKeySequence::SaveAs);
    // The shortcuts work wherever the focus is in the window.
    addAction(New1);
    addAction(Save1);
    addAction(SaveAs1);
    New1->setEnabled(true);
    // The tool buttons share the menu actions, so they follow the actions' enabled state.
    ToolButton1->setDefaultAction(New1);
    ToolButton3->setDefaultAction(Save1);
    connect(New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TForm1::SaveAs1Click);

    NewDialog1 = PackageDialog(this, "NewDialog1", "New Game");
    SaveAsDialog1 = PackageDialog(this, "SaveAsDialog1", "Save Game As");
    CreateExport();

    // The break puts the package bar on its own line below the other tool bars.
    addToolBarBreak();
    PackageBar = new QToolBar("Package", this);
    PackageBar->setObjectName("PackageBar");
    PackageBar->setMovable(false);
    PackageNote = new QLabel(PackageBar);
    PackageNote->setObjectName("PackageNote");
    PackageNote->setWordWrap(true);
    PackageNote->setAccessibleName("Package state");
    PackageBar->addWidget(PackageNote);
    addToolBar(PackageBar);

    SetConflictResolver([this](const TEntryConflict& c) { return AskConflict(c); });
    SetStaleEntryHook([this](const std::string&, const std::string&) {
        // The page that wrote is still running: the package is read again after it.
        if (FReloadQueued) return;
        FReloadQueued = true;
        // A zero timeout runs the reload after the current event has been handled, not inside the
        // hook.
        QTimer::singleShot(0, this, [this] {
            FReloadQueued = false;
            ReloadPackage();
        });
    });
    SetPackageWritesHook([this] {
        // PackageWritesFinished is posted to the form's event loop rather than run inside the
        // hook.
        QMetaObject::invokeMethod(
            this, [this] { PackageWritesFinished(); }, Qt::QueuedConnection);
    });
    // A package deleted or moved while the editor sits is said without waiting for a write.
    FStateTimer = new QTimer(this);
    FStateTimer->setObjectName("PackageStateTimer");
    connect(FStateTimer, &QTimer::timeout, this, &TForm1::UpdatePackageState);
    // Checks the package once a second. UpdatePackageState sets its widgets only when their text
    // changes.
    FStateTimer->start(1000);
    FillRecentFiles();
    UpdatePackageState();
}

QStringList TForm1::RecentPackages() const {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    return settings.value("recent/packages").toStringList();
}

// Moves the path, made absolute, to the front of the list, dropping any older copy of it. The list
// is kept to eight entries: opening a ninth package drops the oldest.
void TForm1::RememberRecent(const QString& path) {
    QStringList recent = RecentPackages();
    const QString full = QFileInfo(path).absoluteFilePath();
    recent.removeAll(full);
    recent.prepend(full);
    while (recent.size() > MaxRecentPackages) recent.removeLast();
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue("recent/packages", recent);
    // Writes the list to disk at once, not when the settings object is destroyed.
    settings.sync();
    FillRecentFiles();
}

// Rebuilds Open Recent from the settings. Each entry captures its own path.
void TForm1::FillRecentFiles() {
    RecentFiles->clear();
    const QStringList recent = RecentPackages();
    for (const QString& path : recent) {
        QAction* open = RecentFiles->addAction(path);
        connect(open, &QAction::triggered, this, [this, path] { OpenPackage(path); });
    }
    // The submenu is disabled when the list is empty.
    RecentFiles->menuAction()->setEnabled(!recent.isEmpty());
}

// Claims the opened package for this editor and works out whether it must be read-only and why. It
// then records it as recent and refreshes the window's state.
void TForm1::ClaimOpenedPackage(const QString& path) {
    FPackagePath = path;
    FReadOnlyNote.clear();
    std::string readOnly;
    switch (FClaim->Claim(FilePath(path))) {
    case TPackageClaim::Claimed:
        break;
    case TPackageClaim::HeldByOther:
        FReadOnlyNote = "Another editor has this package open, so it is open read-only here.";
        readOnly =
            "Package \"" + FilePath(path) + "\" is open in another editor; this one only reads it.";
        break;
    case TPackageClaim::NotWritable:
        FReadOnlyNote = "This package cannot be written (" + QText(FClaim->Reason()) +
                        "), so it is open read-only.";
        readOnly =
            "Package \"" + FilePath(path) + "\" cannot be written (" + FClaim->Reason() + ").";
        break;
    }
    // Damage is checked after the claim. Its message replaces any message from the claim.
    const std::string damage = PackageDamage();
    if (!damage.empty()) {
        FReadOnlyNote = "This package is damaged, so it is open read-only: " + QText(damage);
        readOnly = damage;
    }
    // Only read-only packages get the Save As hint.
    if (!FReadOnlyNote.isEmpty())
        FReadOnlyNote += " File > Save As keeps your edits in another file.";
    SetPackageReadOnly(readOnly);
    RememberRecent(path);
    UpdatePackageState();
}

// Derives the title, the notes of the package bar, and the enabled state of Save, Save As and
// Export from the open package and its pending entries. A gone file takes precedence over
// read-only.
void TForm1::UpdatePackageState() {
    if (!PackageNote) return;
    const bool open = GamePackageOpen();
    const bool gone = open && PackageFileGone();
    const auto& pending = PendingEntries();
    QString title = "Mossgate";
    QStringList notes;
    if (open) {
        QString state;
        if (gone)
            state = " (gone)";
        else if (!PackageReadOnlyReason().empty())
            state = " (read-only)";
        // The "[*]" marker lets setWindowModified below add or drop the modified mark in the
        // title.
        title = QFileInfo(FPackagePath).fileName() + "[*]" + state + " - Mossgate";
        if (gone)
            notes << "The package's file is gone: it was deleted or moved while it was open, so "
                     "nothing can be written to it. File > Save As keeps the game in another file.";
        else if (!FReadOnlyNote.isEmpty())
            notes << FReadOnlyNote;
        if (!pending.empty())
            notes << QString("%1 change(s) are not written yet (%2). File > Save tries again; "
                             "File > Save As writes the game to another file.")
                         .arg(pending.size())
                         .arg(QText(pending.front().Reason));
    }
    if (windowTitle() != title) setWindowTitle(title);
    setWindowModified(!pending.empty());
    Save1->setEnabled(open);
    SaveAs1->setEnabled(open);
    Export1->setEnabled(open);
    const QString note = notes.join("\n");
    if (PackageNote->text() != note) PackageNote->setText(note);
    // The bar is hidden whenever there is nothing to say.
    PackageBar->setVisible(!note.isEmpty());
}

// Returns an empty string when the dialog is cancelled or returns no file. Every caller treats
// empty as cancel.
QString TForm1::AskFileName(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void TForm1::New1Click() {
    // FExits->Leave() runs first, as an argument, so the shown page is stored before the question
    // is asked.
    if (!ConfirmLeavePackage("Starting a new game", FExits->Leave())) return;
    const QString path = AskFileName(NewDialog1);
    if (path.isEmpty()) return;
    // The game is named after the file's base name. The package opens only if creating it threw
    // nothing.
    const bool made = Guarded([&] {
        CreateGamePackage(TemplateFile("starter.vrw"), FilePath(path),
                          DocText(QFileInfo(path).completeBaseName()));
    });
    if (made) OpenPackage(path);
}

// Stores the shown page, then tries to write every pending entry. If storing the page failed, no
// second message is shown here.
void TForm1::Save1Click() {
    const bool stored = FExits->Leave();
    if (GamePackageOpen()) WritePendingEntries();
    UpdatePackageState();
    if (stored && !PendingEntries().empty()) {
        ShowError("Not everything could be written: " + PendingEntries().front().Reason);
    }
}

// Writes a copy of the game to a new file and switches the editor to it. A file name that already
// exists is refused with a message.
void TForm1::SaveAs1Click() {
    if (!GamePackageOpen()) return;
    // What was typed on the page shown goes with the game, written or pending.
    FExits->Leave();
    const QString path = AskFileName(SaveAsDialog1);
    if (path.isEmpty()) return;
    if (!Guarded([&] {
            if (QFileInfo::exists(path))
                throw EInvalidOperation("\"" + FilePath(path) +
                                        "\" already exists: choose a new file name.");
            SavePackageCopy(FilePath(path));
        }))
        return;
    // The edits are in the new file, which the editor edits from now on.
    DiscardPendingEntries();
    OpenPackage(path);
}

// Asks how to settle an entry that another program changed or deleted. Save mine as a copy counts
// only if the copy was written; a cancelled or failed copy returns Undecided.
TConflictChoice TForm1::AskConflict(const TEntryConflict& conflict) {
    const QString entry = QText(conflict.Folder + "/" + conflict.Entry);
    QMessageBox box(QMessageBox::Warning, "Mossgate",
                    "Another program changed \"" + entry +
                        "\" in this package since the editor read it.",
                    QMessageBox::NoButton, this);
    box.setObjectName("ConflictBox");
    // When Theirs is empty, the entry was deleted, and only keep or drop makes sense.
    box.setInformativeText(conflict.Theirs ? "Keep theirs drops your change to it; keep mine "
                                             "writes yours over theirs; save mine as a copy "
                                             "writes the game with your version to another file."
                                           : "It was deleted. Keep theirs drops your change; keep "
                                             "mine writes it again.");
    QPushButton* theirs = box.addButton("Keep theirs", QMessageBox::ActionRole);
    theirs->setObjectName("KeepTheirs");
    QPushButton* mine = box.addButton("Keep mine", QMessageBox::ActionRole);
    mine->setObjectName("KeepMine");
    QPushButton* copy = box.addButton("Save mine as a copy...", QMessageBox::ActionRole);
    copy->setObjectName("SaveMineAsCopy");
    // Escape and the close box decide nothing: the edit waits in the editor.
    QPushButton* later = box.addButton("Decide later", QMessageBox::RejectRole);
    later->setObjectName("DecideLater");
    box.setEscapeButton(later);
    box.setDefaultButton(later);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == theirs) return TConflictChoice::KeepTheirs;
    if (clicked == mine) return TConflictChoice::KeepMine;
    if (clicked != copy) return TConflictChoice::Undecided;
    const QString path = AskFileName(SaveAsDialog1);
    if (path.isEmpty()) return TConflictChoice::Undecided;
    const bool saved = Guarded([&] {
        if (QFileInfo::exists(path))
            throw EInvalidOperation("\"" + FilePath(path) +
                                    "\" already exists: choose a new file name.");
        // The copy takes this editor's version of the conflicting entry.
        SavePackageCopy(FilePath(path), {{conflict.Folder, conflict.Entry, conflict.Mine, ""}});
    });
    return saved ? TConflictChoice::SaveMineAsCopy : TConflictChoice::Undecided;
}

// Opens the package again and returns to the node shown and to the scene tab that was open.
// Nothing happens while the window is hidden or no package is open.
void TForm1::ReloadPackage() {
    if (!GamePackageOpen() || !isVisible()) return;
    const TNodeKey shown = FRouted;
    const int sceneTab = PCScenes->currentIndex();
    if (!OpenPackage(FPackagePath)) return;
    SelectNode(shown);
    RouteTreeClick();
    // The scene page comes back on the tab it was on (its Edit tab shows the world anew).
    if (MainEditScreen->currentWidget() == TSScenes && sceneTab >= 0)
        ShowTab(PCScenes, PCScenes->widget(sceneTab));
}

// Settles the finished writes. If more are queued, it waits for the next call. Otherwise it
// refreshes the state and runs a Problems request that was held back, once.
void TForm1::PackageWritesFinished() {
    Guarded([] { SettlePackageWrites(); });
    if (PackageWritesQueued()) return;
    UpdatePackageState();
    if (FProblemsAfterWrites) {
        FProblemsAfterWrites = false;
        RequestProblems();
    }
}

// Returns true when the caller may go on. Discard returns true. Save returns true only if
// everything was written and the page was stored. Save As returns true only if the editor moved to
// a new file with nothing pending. Cancel or Escape returns false.
bool TForm1::ConfirmLeavePackage(const QString& doing, bool stored) {
    if (!GamePackageOpen()) return true;
    // What is being written goes in first; what cannot be is pending, and asked about below.
    if (!Guarded([] { DrainPackageWrites(); })) stored = false;
    const auto& pending = PendingEntries();
    // With the page stored and nothing pending, no question is asked.
    if (stored && pending.empty()) return true;
    QString text = doing + ": some edits are not written to the package.";
    QString details;
    for (const TPendingEntry& p : pending)
        details += QText(p.Folder + "/" + p.Entry + ": " + p.Reason) + "\n";
    if (!stored) details += "The page shown could not be stored (see the message before).\n";
    QMessageBox box(QMessageBox::Warning, "Mossgate", text, QMessageBox::NoButton, this);
    box.setObjectName("UnsavedBox");
    box.setInformativeText(details.trimmed());
    QPushButton* save = box.addButton("Save", QMessageBox::AcceptRole);
    save->setObjectName("UnsavedSave");
    QPushButton* saveAs = box.addButton("Save As...", QMessageBox::ActionRole);
    saveAs->setObjectName("UnsavedSaveAs");
    QPushButton* discard = box.addButton("Discard", QMessageBox::DestructiveRole);
    discard->setObjectName("UnsavedDiscard");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setObjectName("UnsavedCancel");
    // Cancel is the default, so Return keeps the package open.
    box.setDefaultButton(cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == discard) {
        DiscardPendingEntries();
        UpdatePackageState();
        return true;
    }
    if (clicked == save) {
        const bool written = WritePendingEntries();
        UpdatePackageState();
        if (!written) ShowError("Still not written: " + PendingEntries().front().Reason);
        return written && stored;
    }
    if (clicked == saveAs) {
        const QString before = FPackagePath;
        SaveAs1Click();
        // The path changes only when Save As wrote the copy and opened it.
        return FPackagePath != before && PendingEntries().empty();
    }
    return false;
}

// Finds the scene node whose stored index points to a scene with this id, selects it, and shows
// its Edit tab. Nodes whose index is out of range are skipped. Returns false when no node matches.
bool TForm1::OpenSceneEdit(const std::string& id) {
    if (!GamePackageOpen()) return false;
    QTreeWidgetItem* scenes = TopNode(NodeScenes);
    for (int i = 0; i < scenes->childCount(); ++i) {
        const int index = scenes->child(i)->data(0, NodeDataRole).toInt();
        if (index < 0 || index >= WorldState.Scenes->ChildCount() ||
            WorldState.Scenes->ChildAt(index)->ChildValue("id") != id)
            continue;
        GameManagementTree->setCurrentItem(scenes->child(i));
        GameManagementTreeClick();
        ShowTab(PCScenes, TSScenesEdit);
        return true;
    }
    return false;
}
