// The main form's frame: window, menus, tool bars, opening a package, the About box, the end.
#include "editor/Unit1.h"

#include "editor/EditorDocs.h"
#include "editor/EntryWrites.h"
#include "editor/GLPanel.h"
#include "editor/ImageList.h"
#include "editor/ManualWindow.h"
#include "editor/PageExits.h"
#include "editor/PlayerRun.h"
#include "editor/ScriptEdit.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "sound/music.h"
#include "sound/oooal.h"
#include "xml/xml.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <clocale>
#include <exception>
#include <new>

QString QText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string DocText(const QString& text) {
    return text.toUtf8().toStdString();
}

void ShowNameAndDescription(const TXMLNode& element, QLineEdit* name, QPlainTextEdit* description) {
    description->setPlainText(QText(element.ChildValue("description")));
    name->setText(QText(element.ChildValue("name")));
}

void StoreNameAndDescription(TXMLNode& element, const QLineEdit* name,
                             const QPlainTextEdit* description) {
    element.SetChildValue("description", MemoToDocument(DocText(description->toPlainText())));
    element.SetChildValue("name", DocText(name->text()));
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Mossgate");
    resize(800, 600);
    QFont font("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    MainButtonBar = MakeImageStrip();
    FExits = new TPageExits(this);

    CreateMenus();
    CreateToolBars();
    CreateTree();
    CreatePages();
    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->addWidget(GameManagementTree);
    Splitter1->addWidget(MainEditScreen);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({145, 655});
    setCentralWidget(Splitter1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);

    OpenDialog1 = new QFileDialog(this, "Open Game Data");
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing package can be opened: the store would create a missing one.
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    // File names keep their letter case here; packages come as .vrw and .VRW.
    OpenDialog1->setNameFilter("Mossgate (*.vrw *.VRW)");
    OpenDialog1->setDefaultSuffix("vrw");

    WirePages();
    CreateSceneEdit();
    CreateFileCommands();
    CreateWorkflow();
    FormCreate();
}

TForm1::~TForm1() {
    SetEntryRecorder(nullptr);
    FormDestroy();
}

void TForm1::CreateMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    QMenu* file = MainMenu1->addMenu("File");
    file->setObjectName("File1");
    New1 = file->addAction(MainButtonBar[Picture::New], "New");
    Open = new QAction(MainButtonBar[Picture::Open], "Open", this);
    file->addAction(Open);
    Save1 = file->addAction(MainButtonBar[Picture::Save], "Save");
    Exit1 = file->addAction("E&xit");
    QMenu* help = MainMenu1->addMenu("Help");
    help->setObjectName("Help1");
    Index1 = help->addAction("Index");
    About1 = help->addAction("About");
    const std::pair<QAction*, const char*> names[] = {{New1, "New1"},     {Open, "Open"},
                                                      {Save1, "Save1"},   {Exit1, "Exit1"},
                                                      {Index1, "Index1"}, {About1, "About1"}};
    for (const auto& [action, name] : names) action->setObjectName(name);
    // Save waits for a package (CreateFileCommands).
    Save1->setEnabled(false);

    connect(Open, &QAction::triggered, this, &TForm1::OpenExecute);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(Index1, &QAction::triggered, this, [this] { ShowManual(this, {"index.md", {}}); });
    // F1 explains the page the author is on, wherever the focus is in the window.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setObjectName("HelpShortcut");
    connect(f1, &QShortcut::activated, this,
            [this] { ShowManual(this, ManualPlaceFor(MainEditScreen)); });
}

void TForm1::CreateToolBars() {
    auto bar = [this](const char* name) {
        QToolBar* toolBar = addToolBar(name);
        toolBar->setObjectName(name);
        return toolBar;
    };
    // The menu bar sits in the first band, its File and Help entries the band's buttons.
    bar("ToolBar1")->addWidget(MainMenu1);
    auto button = [this](QToolBar* toolBar, const char* name, int picture, const char* caption) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(name);
        b->setIcon(MainButtonBar[picture]);
        b->setText(caption);
        b->setAutoRaise(true);
        b->setEnabled(false);
        toolBar->addWidget(b);
        return b;
    };
    QToolBar* second = bar("ToolBar2");
    ToolButton1 = button(second, "ToolButton1", Picture::New, "New");
    ToolButton2 = button(second, "ToolButton2", Picture::Open, "Open");
    ToolButton2->setDefaultAction(Open);
    ToolButton3 = button(second, "ToolButton3", Picture::Save, "Save");
    QToolBar* third = bar("ToolBar3");
    ToolButton4 = button(third, "ToolButton4", Picture::Undo, "Undo");
    ToolButton5 = button(third, "ToolButton5", Picture::Redo, "Redo");
}

void TForm1::FormCreate() {
    WorldState.EditorViewMode = true;
    // Qt takes the user's locale for the C library; numbers in documents always use ".".
    std::setlocale(LC_NUMERIC, "C");
}

void TForm1::FormDestroy() {
    if (FProblemCheck.joinable()) FProblemCheck.join();
    ReleaseLibraryObjects();
    // The scene's textures and lists belong to the scene view's context.
    if (GLPanel3 && GLPanel3->ContextReady()) GLPanel3->makeCurrent();
    FreeGame();
    ResetEditorState();
    // The package's writes ask this window no more.
    SetConflictResolver({});
    SetStaleEntryHook({});
    SetPackageWritesHook({});
    ForgetPackageEntries();
}

bool TForm1::Guarded(const std::function<void()>& action) {
    // A command draws the scene once, after all it changed (each redraw of thousands of
    // objects takes tens of milliseconds).
    TGLPanel::TRedrawHold hold(GLPanel3);
    try {
        action();
        hold.Release();
        return true;
    } catch (const std::bad_alloc&) {
        ShowError(OutOfMemoryMessage());
        return false;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

void TForm1::ShowError(const std::string& message) {
    Log(message, "editor");
    // A failed write leaves its edit pending, which the bar says.
    UpdatePackageState();
    QMessageBox::critical(this, "Mossgate", QText(message));
}

void TForm1::OpenExecute() {
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (!files.isEmpty()) OpenPackage(files.first());
}

bool TForm1::OpenPackage(const QString& path) {
    // What was typed on the page shown belongs to the package open now.
    if (!ConfirmLeavePackage("Opening another game", FExits->Leave())) return false;
    ReleaseLibraryObjects();
    const bool opened = Guarded([&] {
        Log("init", "opengame");
        OpenGamePackage(QFile::encodeName(path).toStdString());
        GameManagementTree->collapseAll();
        try {
            Log("buildtree", "opengame");
            BuildTree();
        } catch (const std::exception&) {
            // A package whose folders cannot be listed is not opened at all.
            FreeGame();
            ResetEditorState();
            throw;
        }
        Log("done", "opengame");
    });
    // What the stack would take back belongs to the package that was open.
    if (opened) {
        UndoStack->clear();
        FProblemCount = 0;
    }
    Undo1->setEnabled(GamePackageOpen());
    RefreshProblems();
    if (!GamePackageOpen()) {
        // Neither the new package nor the one before could be opened.
        GameManagementTree->clear();
        FillTopNodes();
        GameManagementTree->setEnabled(false);
        ShowPage(TSWelcome);
    }
    if (opened) ClaimOpenedPackage(path);
    UpdatePackageState();
    if (opened && !FTreeProblems.empty()) {
        QString text = "Some documents of this package lack what the editor reads and are left "
                       "out of the tree:\n";
        for (const std::string& problem : FTreeProblems) text += "\n" + QText(problem);
        QMessageBox::warning(this, "Mossgate", text);
    }
    return opened;
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::About1Click() {
    QMessageBox box(QMessageBox::NoIcon, "Mossgate", "Mossgate - Alpha 4", QMessageBox::Ok, this);
    box.setObjectName("AboutBox");
    box.exec();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The page shown may hold what was typed last: it is stored before the window goes. What
    // cannot be written goes only when the author throws it away.
    if (!ConfirmLeavePackage("Closing", FExits->Leave())) {
        event->ignore();
        return;
    }
    event->accept();
}
