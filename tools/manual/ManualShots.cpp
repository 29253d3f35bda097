/*
 * Drives the editor's Qt form and the game player through the steps the manual describes, saving a
 * screenshot at each stage. TShots::Run fixes the order. A fresh form builds a small game by
 * simulated clicks and typing, optionally shows a copy of the demo, and is closed. Then the player
 * runs as a separate process on each package, is clicked with xdotool, and its log is checked.
 * Modal dialogs are answered by TModalAnswers, armed before each opening press. Any failing step
 * throws, and RunManualShots turns any std::exception into exit code 1.
 */
#include "tools/manual/ManualShots.h"

#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/Unit1.h"
#include "editor/selsfx.h"
#include "engine/vengine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A step of the shots that did not do what the manual says it does.
class EShotFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a failed check into EShotFailed carrying the message, which aborts the whole run.
void Require(bool holds, const QString& what) {
    if (!holds) throw EShotFailed(what.toStdString());
}

void Settle(int ms = 0) {
    // Several rounds are run because handling one event can post further ones, such as a repaint
    // after a click.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The optional wait keeps processing events, so timers and repaints run during it.
    if (ms > 0) QTest::qWait(ms);
}

bool WaitUntil(const std::function<bool()>& ready, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is checked first, so one that already holds returns at once. Otherwise it is
    // polled every 50 ms while events run, and false comes once more than ms have passed.
    while (!ready()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(50);
    }
    return true;
}

// Answers the modal dialogs a step opens, as the author would.
class TModalAnswers {
public:
    // A press that opens a modal dialog does not return until the dialog closes. The dialog's own
    // event loop still fires this 10 ms timer, so the handler can fill it in and accept it from
    // inside.
    TModalAnswers() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A handler that returns true is cleared, so it answers only once. One that returns
            // false stays armed for the next tick, e.g. while the dialog shown is not the one it
            // expects.
            if (modal && Handle && Handle(modal)) Handle = nullptr;
        });
        FTimer.start(10);
    }
    std::function<bool(QWidget*)> Handle;

private:
    QTimer FTimer;
};

// A top-level window as the X server shows it, GL panels included.
QImage GrabWindow(WId window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the picture is null, which Save reports as nothing to grab.
    return screen ? screen->grabWindow(window).toImage() : QImage();
}

class TShots {
public:
    // Keeps only a reference, so the options must outlive the object.
    explicit TShots(const TShotOptions& options) : O(options) {}

    void Run() {
        // QTemporaryDir creates its folder on construction, and isValid is false if that failed.
        Require(FDir.isValid(), "no scratch folder");
        // The games made and the players' logs, kept for whoever looks into a failed step.
        if (qEnvironmentVariableIsSet("MANUAL_SHOTS_KEEP")) {
            // Otherwise the scratch folder and everything in it is removed when TShots is
            // destroyed.
            FDir.setAutoRemove(false);
            std::fprintf(stderr, "manual_shots: working in %s\n", qPrintable(FDir.path()));
        }
        QDir().mkpath(O.Out);
        SetTemplateDirectory(QFile::encodeName(O.Templates).toStdString());
        StartForm();
        FirstAdventure();
        // In quick mode the demo is neither shown nor played, so only the three start-*.png
        // pictures are written.
        if (!O.Quick) DemoPages();
        // The form is closed before any player starts, so castle.vrw holds what the closing
        // writes.
        StopForm();
        PlayFirstAdventure();
        if (!O.Quick) PlayDemo();
    }

private:
    const TShotOptions& O;
    QTemporaryDir FDir;
    std::unique_ptr<TModalAnswers> Answers;
    // Declared last, so it is destroyed first, before the dialog answers and the scratch folder.
    std::unique_ptr<TForm1> Form;

    QString Scratch(const QString& name) const { return FDir.filePath(name); }

    void Save(const QImage& picture, const QString& name) {
        Require(!picture.isNull(), name + ": nothing to grab");
        Require(picture.save(QDir(O.Out).filePath(name), "PNG"), name + ": cannot be written");
    }
    void ShootForm(const QString& name) {
        // 300 ms lets the GL panels repaint before the screen is grabbed.
        Settle(300);
        Save(GrabWindow(Form->winId()), name);
    }

    // ---- The editor's form ----

    void StartForm() {
        // Cleared before the form exists, so each form starts from empty world and editor state.
        ResetWorldState();
        ResetEditorState();
        Answers = std::make_unique<TModalAnswers>();
        Form = std::make_unique<TForm1>();
        // A fixed size gives every picture the same dimensions from run to run.
        Form->resize(1000, 720);
        Form->show();
        Form->activateWindow();
        // Grabbing or clicking a window that is not yet exposed would catch nothing.
        Require(QTest::qWaitForWindowExposed(Form.get()), "the editor's window never showed");
    }
    void StopForm() {
        // Closing writes the page shown, as the author's closing does.
        Form->close();
        Form.reset();
        Answers.reset();
        ResetWorldState();
    }
    void Open(const QString& package) {
        Require(Form->OpenPackage(package), "the editor cannot open " + package);
        Settle();
    }
    QTreeWidgetItem* Node(TTreeNode top, const QString& child = {}) {
        // top indexes a top-level node. The node is expanded so its children get a rectangle to
        // click, and the first child whose text equals child is returned.
        QTreeWidgetItem* node = Form->GameManagementTree->topLevelItem(top);
        if (child.isEmpty()) return node;
        node->setExpanded(true);
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == child) return node->child(i);
        throw EShotFailed("no node \"" + child.toStdString() + "\" in the tree");
    }
    void Click(QTreeWidgetItem* node) {
        QTreeWidget& tree = *Form->GameManagementTree;
        tree.scrollToItem(node);
        // A real mouse click on the item's centre, after scrolling it into view, goes through the
        // tree's own click handling.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
        Settle();
    }
    void Click(TTreeNode top, const QString& child = {}) { Click(Node(top, child)); }
    void Tab(QTabWidget* tabs, QWidget* page) {
        QTabBar* bar = tabs->tabBar();
        // The tab's rectangle on the bar is found from the page's index, and its centre is
        // clicked.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
        Settle();
    }
    void Press(QAbstractButton* button) {
        // A mouse click on a hidden or disabled button has no effect, so such a press is refused
        // with a message instead.
        Require(button->isVisible() && button->isEnabled(),
                "the button \"" + button->text() + "\" cannot be pressed");
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // Selecting everything first makes the typed text replace what the field held.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void Type(QPlainTextEdit* memo, const QString& text) {
        memo->setFocus();
        memo->selectAll();
        QTest::keyClicks(memo, text);
    }
    void Choose(QComboBox* box, const QString& start) {
        for (int i = 0; i < box->count(); ++i) {
            // The first entry beginning with start is taken, e.g. "(2) key" matches an entry that
            // begins that way.
            if (!box->itemText(i).startsWith(start)) continue;
            box->setCurrentIndex(i);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is emitted here for the form to react.
            emit box->activated(i);
            Settle();
            return;
        }
        throw EShotFailed("no entry \"" + start.toStdString() + "\" to choose");
    }
    void Command(QAction* action) {
        // trigger does nothing on a disabled action, so that case is refused with a message.
        Require(action->isEnabled(), "the command \"" + action->text() + "\" is greyed out");
        action->trigger();
        Settle();
    }

    // The Placement tab's fields, in the manual's order, then Apply.
    void Place(const QStringList& values) {
        Form->ObjectProperties->setCurrentWidget(Form->TabSheet1);
        Settle();
        QLineEdit* fields[] = {Form->SEBExpos,   Form->SEBEypos,  Form->SEBEzpos,
                               Form->SEBxscale,  Form->SEByscale, Form->SEBzscale};
        // Fewer than six values fill only the first fields and leave the rest: Place({"4"}) moves
        // the duplicate to x 4 and keeps its size.
        for (int i = 0; i < values.size(); ++i) Type(fields[i], values[i]);
        Press(Form->SEBApply);
    }
    void NameItem(const QString& name, bool collideable) {
        Form->ObjectProperties->setCurrentWidget(Form->TabSheet3);
        Settle();
        // An empty name keeps the current one.
        if (!name.isEmpty()) Type(Form->SEBName, name);
        // Clicked only when the state differs, so the box ends up as requested either way.
        if (Form->SEBCollideable->isChecked() != collideable) Form->SEBCollideable->click();
        Press(Form->SEBApplyName);
    }
    void Select(const QString& object) {
        const auto listed = Form->lbitemnames->findItems(object, Qt::MatchExactly);
        // Exactly one exact match is required, so a missing or duplicated name stops the run.
        Require(listed.size() == 1, "the object list has no " + object);
        QTest::mouseClick(Form->lbitemnames->viewport(), Qt::LeftButton, {},
                          Form->lbitemnames->visualItemRect(listed.first()).center());
        Settle();
    }
    void AddAction(const char* command, const QString& text = {}, const QString& item = {}) {
        // at throws std::out_of_range for an unknown command name, which RunManualShots reports.
        Command(Form->ActionCommands.at(command));
        // The command appends a row, so the last row is the new action.
        const int row = Form->GeActions->rowCount() - 1;
        if (text.isEmpty() && item.isEmpty()) return;
        Form->GeActions->setFocus();
        // Making the parameter cell in column 2 current opens its editor: a line edit for text, or
        // the item combo box.
        Form->GeActions->setCurrentCell(row, 2);
        Settle();
        if (!text.isEmpty()) {
            Type(Form->Edit1, text);
            // Return commits the typed text to the row.
            QTest::keyClick(Form->Edit1, Qt::Key_Return);
            Settle();
        } else {
            Choose(Form->ItemComboBox, item);
        }
    }
    void NewEvent(const QString& name) {
        Click(NodeEvents);
        Type(Form->neweventE, name);
        Press(Form->neweventB);
        // The new event is found by its name under the Events node, then its actions tab is
        // opened.
        Click(NodeEvents, name);
        Tab(Form->PCEvents, Form->TsEvActions);
    }

    // ---- Getting started, step by step ----

    void FirstAdventure() {
        const QString package = Scratch("castle.vrw");
        const QString sound = Scratch("door.wav");
        // The command-line tool makes the new package; a non-zero exit stops the run.
        Require(QProcess::execute(O.Vrw, {"new", package}) == 0, "vrw new failed");
        QProcess cat;
        cat.setStandardOutputFile(sound);
        // The demo's door.wav arrives on vrw cat's standard output, which is written straight into
        // the scratch file.
        cat.start(O.Vrw, {"cat", O.Demo, "soundfx", "door.wav"});
        Require(cat.waitForFinished(30000) && cat.exitCode() == 0, "vrw cat failed");
        Open(package);

        Click(NodeGame);
        Tab(Form->PCGameInfo, Form->TSGeneral);
        Type(Form->MGameDescription, "A locked door and a key.");
        Tab(Form->PCGameInfo, Form->TSAuthor);
        Type(Form->EGameAuthorName, "A. Newcomer");
        Tab(Form->PCGameInfo, Form->TSGeneral);

        Click(NodeSoundFX);
        // Armed before the press that opens the file dialog: it types the sound's full path into
        // the name field and accepts. With no line edit of that name it returns false and stays
        // armed.
        Answers->Handle = [sound](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QLineEdit* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!name) return false;
            name->setText(sound);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        };
        Press(Form->BSoundFXAdd);
        Require(!Form->ListSoundFX->findItems("door.wav", Qt::MatchExactly).isEmpty(),
                "door.wav is not in the Sound FX library");

        Click(NodeScenes, "Start");
        Tab(Form->PCScenes, Form->TSScenesEdit);
        // Waits up to 20 s for the scene view's GL context before the first object is made.
        Require(WaitUntil([&] { return Form->GLPanel3->ContextReady(); }, 20000),
                "the scene view has no GL context");
        Settle(200);

        // The walls.
        Command(Form->SEMINCube);
        // The six values are x, y, z position, then x, y, z scale, in Place's field order.
        Place({"-4", "1.5", "-4", "6", "3", "0.5"});
        Command(Form->SEMDuplicate);
        Place({"4"});
        // The door.
        Select("cubenr3");
        Place({"0", "1.5", "-4", "2", "3", "0.5"});
        NameItem("door", true);
        // The button's text carries the applied name, so this confirms that NameItem took effect
        // before the object becomes an item.
        Require(Form->SEBWorldToItem->text() == "Add door to items...",
                "the item button says \"" + Form->SEBWorldToItem->text() + "\"");
        Press(Form->SEBWorldToItem);
        Form->ObjectProperties->setCurrentWidget(Form->SoundFX);
        Settle();
        // Answers only the form's own sound dialog, selecting door.wav and clicking its OK. It
        // returns false while door.wav is not listed.
        Answers->Handle = [this](QWidget* modal) {
            if (modal != Form->selectsoundfx) return false;
            const auto found =
                Form->selectsoundfx->ListSoundFX->findItems("door.wav", Qt::MatchExactly);
            if (found.isEmpty()) return false;
            Form->selectsoundfx->ListSoundFX->setCurrentItem(found.first());
            QTest::mouseClick(Form->selectsoundfx->bOK, Qt::LeftButton);
            return true;
        };
        Press(Form->SoundFXSelect);
        Press(Form->SoundFXApply);
        // The key.
        Command(Form->SEMINCube);
        Place({"1.5", "0.25", "-3", "0.5", "0.5", "0.5"});
        Form->ObjectProperties->setCurrentWidget(Form->Color);
        Settle();
        Answers->Handle = [](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            if (!dialog) return false;
            // This yellow matters later: PlayFirstAdventure finds the key on screen by its yellow
            // pixels.
            dialog->setCurrentColor(QColor(240, 200, 40));
            dialog->accept();
            return true;
        };
        Press(Form->PickColorDiffuseB);
        Press(Form->ApplyColor);
        NameItem("key", false);
        Press(Form->SEBWorldToItem);
        Select("door");
        ShootForm("start-room.png");
        Tab(Form->PCScenes, Form->TabSheet4);
        // Both objects have become items, so the Items node must have exactly two children.
        Require(Node(NodeItems)->childCount() == 2, "the tree does not list door and key");

        NewEvent("Take the key");
        AddAction("Itemininventory2");
        AddAction("Iteminworld1");
        AddAction("Name1", "You pick up a small brass key.");
        Tab(Form->PCEvents, Form->TsEvGeneral);
        NewEvent("Open the door");
        AddAction("Name1", "The door is locked.");
        // "(2) key" expects the key to be item number 2; Choose stops the run if no entry starts
        // that way.
        AddAction("Ifitemisininventory1", {}, "(2) key");
        AddAction("Name1", "The key turns and the door swings open.");
        AddAction("SoundOnce1");
        AddAction("Iteminworld1");
        // The text editor put away, so that the picture shows every row as stored.
        Form->GeActions->setCurrentCell(0, 1);
        ShootForm("start-door-event.png");
        Tab(Form->PCEvents, Form->TsEvGeneral);

        Click(NodeItems, "key");
        Tab(Form->PCItems, Form->TsItEvents);
        // The two new events are expected as numbers 2 and 3, in the order they were made.
        Choose(Form->ItEvGet, "(2) Take the key");
        Tab(Form->PCItems, Form->TSItGeneral);
        Click(NodeItems, "door");
        Tab(Form->PCItems, Form->TsItEvents);
        Choose(Form->ItEvUse, "(3) Open the door");
        Tab(Form->PCItems, Form->TSItGeneral);
    }

    // ---- The demo's pages ----

    void DemoPages() {
        const QString package = Scratch("demo.vrw");
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(package);
        Require(QFile::copy(O.Demo, package), "cannot copy the demo");
        Open(package);
        Click(NodeGame);
        ShootForm("editor-game.png");
        Click(Node(NodeScenes)->child(0));
        Tab(Form->PCScenes, Form->TSScenesEdit);
        Require(WaitUntil([&] { return Form->GLPanel3->ContextReady(); }, 20000),
                "the scene view has no GL context");
        Settle(300);
        ShootForm("editor-scene-edit.png");
        Tab(Form->PCScenes, Form->TabSheet4);
        Click(Node(NodeItems)->child(0));
        Tab(Form->PCItems, Form->TsItEvents);
        ShootForm("editor-item-events.png");
        Tab(Form->PCItems, Form->TSItGeneral);
        // The event with the most actions shows the grid best.
        QTreeWidgetItem* events = Node(NodeEvents);
        QTreeWidgetItem* longest = events->child(0);
        // Starting at -1 lets the first event count even with no actions. Ties keep the earlier
        // event, since only a larger count replaces it.
        int most = -1;
        for (int i = 0; i < events->childCount(); ++i) {
            Click(events->child(i));
            Tab(Form->PCEvents, Form->TsEvActions);
            if (Form->GeActions->rowCount() > most) {
                most = Form->GeActions->rowCount();
                longest = events->child(i);
            }
            // The General tab is restored after each event, so every event is clicked from the
            // same tab state.
            Tab(Form->PCEvents, Form->TsEvGeneral);
        }
        Click(longest);
        Tab(Form->PCEvents, Form->TsEvActions);
        ShootForm("editor-event-actions.png");
        Tab(Form->PCEvents, Form->TsEvGeneral);
        Click(Node(NodeDialogs)->child(0));
        ShootForm("editor-dialog.png");
        Click(NodeTextures);
        // Selects the first texture, if there is one, so the picture shows a selection.
        if (Form->LVTextures->topLevelItemCount() > 0)
            Form->LVTextures->setCurrentItem(Form->LVTextures->topLevelItem(0));
        ShootForm("editor-textures.png");
    }

    // ---- The player ----

    // The player, copied beside the package so that its log is ours to read.
    struct TPlayer {
        QProcess Process;
        QString Log;
        // Stays 0 until StartPlayer finds the window's X id.
        WId Window = 0;
        // A still-running player is asked to stop, killed after 5 s, and waited for again, so the
        // process is gone with the object.
        ~TPlayer() {
            if (Process.state() == QProcess::NotRunning) return;
            Process.terminate();
            if (!Process.waitForFinished(5000)) Process.kill();
            Process.waitForFinished(5000);
        }
    };

    void StartPlayer(TPlayer& player, const QString& package, const QString& folder) {
        QDir().mkpath(folder);
        // The engine copy runs inside folder, its working directory, so the engine.log there
        // belongs to this run alone.
        const QString program = QDir(folder).filePath("engine");
        QFile::remove(program);
        Require(QFile::copy(O.Engine, program), "cannot copy the player");
        // The copy gets the original's permissions, so it stays executable.
        QFile(program).setPermissions(QFile(O.Engine).permissions());
        player.Log = QDir(folder).filePath("engine.log");
        player.Process.setWorkingDirectory(folder);
        player.Process.setProcessChannelMode(QProcess::MergedChannels);
        player.Process.start(program, {package});
        Require(player.Process.waitForStarted(10000), "the player does not start");
        // Waits up to 60 s for the log line that ends loading; the failure message carries the log
        // so far.
        Require(WaitUntil([&] { return LogHas(player, "inittexturesandobjects finished"); },
                          60000),
                "the player never finished loading: " + ReadLog(player));
        Require(WaitUntil(
                    [&] {
                        // xdotool lists the visible windows of the player's process id, one id per
                        // line, and the first is taken.
                        QProcess search;
                        search.start("xdotool", {"search", "--onlyvisible", "--pid",
                                                 QString::number(player.Process.processId())});
                        search.waitForFinished(5000);
                        const QString found = QString::fromLatin1(search.readAllStandardOutput())
                                                  .split('\n', Qt::SkipEmptyParts)
                                                  .value(0);
                        // toULongLong gives 0 for empty or non-numeric output, so the poll
                        // continues.
                        player.Window = found.toULongLong();
                        return player.Window != 0;
                    },
                    20000),
                "the player's window cannot be found");
        // Gives the player 1.5 s to draw its first frames.
        Settle(1500);
    }
    static QString ReadLog(const TPlayer& player) {
        QFile file(player.Log);
        // A log that is missing or unreadable reads as empty, so LogHas keeps waiting instead of
        // failing.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    static bool LogHas(const TPlayer& player, const QString& text) {
        // The whole log is reread on each call, so a message counts wherever it appears, including
        // earlier ones.
        return ReadLog(player).contains(text);
    }
    void ClickPlayer(const TPlayer& player, QPoint at) {
        // The point is relative to the window, and --sync waits for the pointer to arrive before
        // button 1 is clicked.
        QProcess::execute("xdotool", {"mousemove", "--window", QString::number(player.Window),
                                      "--sync", QString::number(at.x()), QString::number(at.y()),
                                      "click", "1"});
        Settle(400);
    }
    // The middle of the pixels that match, or (-1, -1) when too few do.
    static QPoint Middle(const QImage& shot, const std::function<bool(QRgb)>& match) {
        long x = 0, y = 0, n = 0;
        for (int j = 0; j < shot.height(); ++j)
            for (int i = 0; i < shot.width(); ++i)
                if (match(shot.pixel(i, j))) x += i, y += j, ++n;
        // Example: 40 matches whose x values sum to 4000 give x 100; 29 or fewer matches give (-1,
        // -1).
        return n < 30 ? QPoint(-1, -1) : QPoint(static_cast<int>(x / n), static_cast<int>(y / n));
    }
    // Clicks the item at, then the verb menu's button for verb (Look 1, Use 2, Get 3): the
    // menu (240 x 118) opens 4 units above the pointer, moved in from the window's edges, its
    // verbs in a row of buttons 56 units apart. The window shows the interface at 640 x 480.
    void UseVerb(const TPlayer& player, QPoint at, int verb, const QString& expected) {
        // Example: a click at (600, 50) puts the menu at (400, 46), and Use, verb 2, is clicked at
        // (400 + 34 + 56, 46 + 44) = (490, 90).
        const QPoint menu(std::min(at.x(), 640 - 240), std::clamp(at.y() - 4, 0, 480 - 118));
        ClickPlayer(player, at);
        ClickPlayer(player, menu + QPoint(34 + 56 * (verb - 1), 44));
        Require(WaitUntil([&] { return LogHas(player, expected); }, 10000),
                "the player never said \"" + expected + "\": " + ReadLog(player));
    }

    void PlayFirstAdventure() {
        TPlayer player;
        StartPlayer(player, Scratch("castle.vrw"), Scratch("play-castle"));
        // Page Down held a moment looks down at the floor, as the manual tells the reader to.
        const QString window = QString::number(player.Window);
        // "Next" is the X name of the Page Down key, pressed and released 400 ms apart.
        QProcess::execute("xdotool", {"keydown", "--window", window, "Next"});
        QTest::qWait(400);
        QProcess::execute("xdotool", {"keyup", "--window", window, "Next"});
        Settle(500);
        const QImage first = GrabWindow(player.Window);
        const QPoint door = Middle(first, [](QRgb c) {
            // Door pixels: blue above 120, at least 40 more than red, and green above red.
            return qBlue(c) > 120 && qBlue(c) > qRed(c) + 40 && qGreen(c) > qRed(c);
        });
        // Blue below 0.8 of red separates the key from the tiles.
        const QPoint key = Middle(first, [](QRgb c) {
            // Lit yellow: red and green high, blue well below them (the tiles' beige is darker
            // and greyer).
            return qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) * 10 < qRed(c) * 8;
        });
        // A centre at (-1, -1) means too few pixels matched; the shot is saved before the run
        // stops.
        if (door.x() < 0 || key.x() < 0) {
            // What the player showed instead, for whoever looks into it.
            Save(first, "failed-player.png");
            Require(door.x() >= 0, "the door is not in view");
            Require(key.x() >= 0, "the key is not in view");
        }
        // Use the door, Get the key, Use the door again, each waiting up to 10 s for its line in
        // the log.
        UseVerb(player, door, 2, "The door is locked.");
        UseVerb(player, key, 3, "You pick up a small brass key.");
        UseVerb(player, door, 2, "The key turns and the door swings open.");
        Settle(500);
        Save(GrabWindow(player.Window), "start-playing.png");
    }

    void PlayDemo() {
        TPlayer player;
        StartPlayer(player, Scratch("demo.vrw"), Scratch("play-demo"));
        // The demo is only pictured, not played.
        Save(GrabWindow(player.Window), "player-demo.png");
    }
};

} // namespace

// The ten pictures a full run writes. A quick run writes only the three start-*.png ones, and
// failed-player.png is not listed.
QStringList ManualPictureNames() {
    return {"start-room.png",        "start-door-event.png",    "start-playing.png",
            "editor-game.png",       "editor-scene-edit.png",   "editor-item-events.png",
            "editor-event-actions.png", "editor-dialog.png",   "editor-textures.png",
            "player-demo.png"};
}

int RunManualShots(const TShotOptions& options) {
    try {
        // The temporary TShots lives to the end of this statement, so the options it references
        // stay valid throughout Run.
        TShots(options).Run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manual_shots: %s\n", e.what());
        return 1;
    }
}
