// The "Music" and "Scripts" library pages: tracks imported, deleted and heard; scripts
// written, checked on save and deleted. The documents are MediaDocs'.
#include "common/Errors.h"
#include "editor/FormWidgets.h"
#include "editor/LibraryViews.h"
#include "editor/MediaDocs.h"
#include "editor/ScriptEdit.h"
#include "editor/Unit1.h"
#include "sound/music.h"
#include "sound/sound.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace formwidgets;

namespace {

// The entries are read before the list is cleared, so if ListMediaEntries throws, the list keeps
// its old rows. Each item is built with the list as its parent, which appends it and gives the
// list ownership.
void FillList(QTreeWidget& list, const char* folder) {
    const std::vector<std::string> entries = ListMediaEntries(folder);
    list.clear();
    for (const std::string& entry : entries) new QTreeWidgetItem(&list, {QText(entry)});
}

// This is the same helper as in the library file; the anonymous namespaces keep the two apart.
QPushButton* Button(const char* name, const char* caption) {
    return Named(new QPushButton(caption), name);
}

} // namespace

// The music and scripts pages are added as the last two tabs, after the nine CreatePages adds, so
// the fixed indices CreatePages reads back stay valid. MainEditScreen must already exist.
void TForm1::CreateMediaPages() {
    TSMusic = NamedPage("TSMusic");
    auto* music = new QVBoxLayout(TSMusic);
    music->addWidget(Header("Music"));
    auto* musicBody = new QHBoxLayout;
    ListMusic = NewLibraryList("ListMusic", 250);
    ListMusic->setAccessibleName("Music tracks");
    musicBody->addWidget(ListMusic, 1);
    auto* musicButtons = new QVBoxLayout;
    BMusicAdd = Button("BMusicAdd", "Add");
    BMusicDelete = Button("BMusicDelete", "Delete");
    BMusicPlay = Button("BMusicPlay", "Play");
    BMusicStop = Button("BMusicStop", "Stop");
    for (QPushButton* b : {BMusicAdd, BMusicDelete, BMusicPlay, BMusicStop})
        musicButtons->addWidget(b);
    musicButtons->addStretch(1);
    musicBody->addLayout(musicButtons);
    music->addLayout(musicBody, 1);
    // Says what the last command did, or why it could not.
    MusicNote = Named(new QLabel, "MusicNote");
    MusicNote->setWordWrap(true);
    music->addWidget(MusicNote);

    TSScripts = NamedPage("TSScripts");
    auto* scripts = new QVBoxLayout(TSScripts);
    scripts->addWidget(Header("Scripts"));
    auto* scriptBody = new QHBoxLayout;
    ListScripts = NewLibraryList("ListScripts", 150);
    ListScripts->setAccessibleName("Scripts");
    scriptBody->addWidget(ListScripts);
    ScriptEdit = Named(new TScriptEdit, "ScriptEdit");
    ScriptEdit->setAccessibleName("Script text");
    // The editor stays disabled until ListScriptsClick loads a script; TSScriptsShow disables it
    // again.
    ScriptEdit->setEnabled(false);
    scriptBody->addWidget(ScriptEdit, 1);
    auto* scriptButtons = new QVBoxLayout;
    BScriptNew = Button("BScriptNew", "New");
    BScriptSave = Button("BScriptSave", "Save");
    BScriptDelete = Button("BScriptDelete", "Delete");
    for (QPushButton* b : {BScriptNew, BScriptSave, BScriptDelete}) scriptButtons->addWidget(b);
    scriptButtons->addStretch(1);
    scriptBody->addLayout(scriptButtons);
    scripts->addLayout(scriptBody, 1);
    // The syntax check's verdict after a save: the compiler's message names the line.
    ScriptProblem = Named(new QLabel, "ScriptProblem");
    ScriptProblem->setAccessibleName("Script check");
    ScriptProblem->setWordWrap(true);
    // The text can be selected, so a compiler message can be copied out.
    ScriptProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scripts->addWidget(ScriptProblem);

    MainEditScreen->addTab(TSMusic, "TSMusic");
    MainEditScreen->addTab(TSScripts, "TSScripts");
}

// Called from WireLibraryPages. The music timer is created here but not started; BMusicPlayClick
// starts it and BMusicStopClick stops it.
void TForm1::WireMediaPages() {
    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {BMusicAdd, &TForm1::BMusicAddClick},        {BMusicDelete, &TForm1::BMusicDeleteClick},
        {BMusicPlay, &TForm1::BMusicPlayClick},      {BMusicStop, &TForm1::BMusicStopClick},
        {BScriptNew, &TForm1::BScriptNewClick},      {BScriptSave, &TForm1::BScriptSaveClick},
        {BScriptDelete, &TForm1::BScriptDeleteClick}};
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
    connect(ListScripts, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded([this] { ListScriptsClick(); }); });
    // The preview's buffers are refilled as they play.
    FMusicTimer = new QTimer(this);
    FMusicTimer->setInterval(100);
    // Each tick passes 0.1, matching the 100 ms interval. After ReleaseMediaObjects resets the
    // preview, a tick does nothing.
    connect(FMusicTimer, &QTimer::timeout, this, [this] {
        if (FMusicPreview) FMusicPreview->Update(0.1);
    });
}

void TForm1::TSMusicShow() {
    FillList(*ListMusic, MusicFolder);
}

void TForm1::BMusicAddClick() {
    if (!OpenMusicDialog)
        OpenMusicDialog = Named(new QFileDialog(this, "Select a music track"), "OpenMusic");
    // The options are set again on every call, not just when the dialog is first made.
    OpenMusicDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenMusicDialog->setFileMode(QFileDialog::ExistingFile);
    OpenMusicDialog->setNameFilters({"Music (*.ogg *.OGG *.wav *.WAV)"});
    if (OpenMusicDialog->exec() != QDialog::Accepted || OpenMusicDialog->selectedFiles().isEmpty())
        return;
    const std::string path =
        QFile::encodeName(OpenMusicDialog->selectedFiles().first()).toStdString();
    // When MusicImportAllowed refuses, nothing is imported and the note stays as it was.
    if (!MusicImportAllowed(path)) return;
    try {
        // ImportMusic returns the name the track is stored under, and the note shows that name. An
        // EDamagedData is reported in the note and skips the refill; other exceptions reach
        // Guarded.
        MusicNote->setText(QText("\"" + ImportMusic(path) + "\" is in the package."));
    } catch (const EDamagedData& e) {
        MusicNote->setText(QText(e.what()));
        return;
    }
    FillList(*ListMusic, MusicFolder);
}

void TForm1::BMusicDeleteClick() {
    const std::string name = SingleSelection(*ListMusic);
    if (name.empty()) return;
    // If the selected track is the one playing, the preview is stopped before its entry is
    // deleted. The comparison is exact string equality.
    if (FMusicPreview && FMusicPreview->Track() == name) BMusicStopClick();
    DeleteMediaEntry(MusicFolder, name);
    FillList(*ListMusic, MusicFolder);
}

void TForm1::BMusicPlayClick() {
    const std::string name = SingleSelection(*ListMusic);
    if (name.empty()) return;
    // The player is made on the first play and reused after that. Play is given the track's name
    // together with the bytes ReadMusic returns.
    if (!FMusicPreview) FMusicPreview = std::make_unique<TMusicPlayer>();
    try {
        FMusicPreview->Play(name, ReadMusic(name));
    } catch (const EVrwError& e) {
        MusicNote->setText(QText("\"" + name + "\" cannot be played: " + e.what()));
        return;
    }
    FMusicTimer->start();
    // The track is read and started in either case; only the note tells whether a device was there
    // to hear it.
    MusicNote->setText(QText(SoundDeviceOpen() ? "Playing \"" + name + "\"."
                                               : "\"" + name +
                                                     "\" is read; there is no sound device to "
                                                     "play it on."));
}

void TForm1::BMusicStopClick() {
    // Clear empties the player but keeps the object for the next play. Stopping the timer ends the
    // buffer refills.
    if (FMusicPreview) FMusicPreview->Clear();
    FMusicTimer->stop();
    MusicNote->clear();
}

void TForm1::TSScriptsShow() {
    FillList(*ListScripts, ScriptsFolder);
    // Forgetting the name makes the next click reload even the same script. Unsaved text in the
    // editor is dropped here.
    FScriptName.clear();
    ScriptEdit->clear();
    ScriptEdit->setEnabled(false);
    ScriptProblem->clear();
}

void TForm1::ListScriptsClick() {
    const std::string name = SingleSelection(*ListScripts);
    // Reselecting the script already open returns early, so unsaved edits in the editor survive.
    // An empty selection, as when the list is refilled, changes nothing.
    if (name.empty() || name == FScriptName) return;
    FScriptName = name;
    ScriptEdit->setPlainText(QText(ReadScriptText(name)));
    ScriptEdit->setEnabled(true);
    ScriptProblem->clear();
}

void TForm1::BScriptNewClick() {
    const std::string name = NewScriptName();
    // A new script holds just one line: two dashes and its name. Whatever SaveScript returns is
    // ignored here.
    SaveScript(name, "-- " + name + "\n");
    FillList(*ListScripts, ScriptsFolder);
    for (int i = 0; i < ListScripts->topLevelItemCount(); ++i)
        if (DocText(ListScripts->topLevelItem(i)->text(0)) == name)
            ListScripts->setCurrentItem(ListScripts->topLevelItem(i));
}

void TForm1::BScriptSaveClick() {
    if (FScriptName.empty()) return;
    // SaveScript returns an empty string when the check passes; anything else is the problem text,
    // shown as it stands.
    const std::string problem = SaveScript(FScriptName, DocText(ScriptEdit->toPlainText()));
    ScriptProblem->setText(problem.empty() ? QText("\"" + FScriptName + "\" is saved and compiles.")
                                           : QText(problem));
}

void TForm1::BScriptDeleteClick() {
    // This deletes the selected entry, which need not be the script open in the editor.
    // TSScriptsShow then refills the list and closes the editor.
    const std::string name = SingleSelection(*ListScripts);
    if (name.empty()) return;
    DeleteMediaEntry(ScriptsFolder, name);
    TSScriptsShow();
}

void TForm1::ReleaseMediaObjects() {
    // The preview plays on the device of the package that opened it.
    FMusicPreview.reset();
    // The null checks let this run even when the media pages were never built.
    if (FMusicTimer) FMusicTimer->stop();
    if (MusicNote) MusicNote->clear();
}
