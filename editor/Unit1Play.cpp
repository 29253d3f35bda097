// Play: the game as it stands in the package, in the real player, in a process of its own;
// its output and log in the output panel while the editor stays usable.
#include "editor/EditorDocs.h"
#include "editor/PackageWrites.h"
#include "editor/PageExits.h"
#include "editor/PlayerRun.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <sys/types.h>

void TForm1::CreatePlay() {
    Play1 = new QAction("Play", this);
    Play1->setObjectName("Play1");
    Play1->setShortcut(QKeySequence(Qt::Key_F5));
    Play1->setToolTip("Play the game in the player (F5)");
    addAction(Play1);
    QToolBar* bar = addToolBar("PlayBar");
    bar->setObjectName("PlayBar");
    PlayButton = new QToolButton(bar);
    PlayButton->setObjectName("PlayButton");
    PlayButton->setDefaultAction(Play1);
    PlayButton->setAccessibleName("Play");
    bar->addWidget(PlayButton);
    connect(Play1, &QAction::triggered, this, [this] { Guarded([this] { PlayClick(); }); });

    OutputPanel = new QDockWidget("Output", this);
    OutputPanel->setObjectName("OutputPanel");
    OutputText = new QPlainTextEdit(OutputPanel);
    OutputText->setObjectName("OutputText");
    OutputText->setAccessibleName("Player output");
    OutputText->setReadOnly(true);
    // A game that logs every frame must not fill the editor's memory.
    OutputText->setMaximumBlockCount(5000);
    // The panels below the pages ask for little room: the window keeps its size.
    OutputText->setMinimumHeight(24);
    // A larger window gives its room to the pages; the author drags the panel larger.
    OutputText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    OutputPanel->setWidget(OutputText);
    addDockWidget(Qt::BottomDockWidgetArea, OutputPanel);
    // Until the first Play.
    OutputPanel->hide();

    PlayerProcess = new QProcess(this);
    PlayerProcess->setObjectName("PlayerProcess");
    connect(PlayerProcess, &QProcess::readyReadStandardOutput, this, &TForm1::ReadPlayerOutput);
    connect(PlayerProcess, &QProcess::readyReadStandardError, this, &TForm1::ReadPlayerOutput);
    connect(PlayerProcess, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { PlayerFinished(code, status); });
    connect(PlayerProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            AppendOutput("The player could not be started: " + PlayerProcess->errorString());
            FPlayerLogTimer->stop();
        }
    });
    FPlayerLogTimer = new QTimer(this);
    FPlayerLogTimer->setInterval(200);
    connect(FPlayerLogTimer, &QTimer::timeout, this, &TForm1::ReadPlayerOutput);
}

std::string TForm1::SceneBeingEdited() const {
    return MainEditScreen->currentWidget() == TSScenes ? EditorState.CurrentSceneId : std::string();
}

void TForm1::AppendOutput(const QString& line) {
    OutputText->appendPlainText(line);
}

void TForm1::PlayClick() {
    if (!GamePackageOpen()) return;
    OutputPanel->show();
    OutputPanel->raise();
    if (PlayerProcess->state() != QProcess::NotRunning) {
        // One game at a time: the running one is asked to come to the front.
        if (const qint64 pid = PlayerProcess->processId(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGUSR1);
        AppendOutput("The game is running: its window is brought to the front.");
        return;
    }
    // The player reads the package: everything typed so far goes into it first, and what is
    // still being written is finished.
    if (!FExits->Leave()) return;
    if (!Guarded([] { DrainPackageWrites(); })) return;

    QString program = PlayerProgram;
    if (program.isEmpty())
        program = QFile::decodeName(
            FindPlayerProgram(
                QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString())
                .c_str());
    if (!program.contains('/')) program = QStandardPaths::findExecutable(program);
    if (program.isEmpty()) {
        AppendOutput("No player program (engine) was found beside the editor or on the path.");
        return;
    }
    // The player writes its log beside the name it is started by: a link in a folder of this
    // run's own gives the run a log of its own to follow, whoever else plays.
    QString started = QFileInfo(program).absoluteFilePath();
    FPlayDir = std::make_unique<QTemporaryDir>();
    if (FPlayDir->isValid()) {
        const QString link = FPlayDir->filePath("engine");
        if (QFile::link(started, link)) started = link;
    }
    FPlayerLog =
        std::make_unique<TLogTail>(LogPathBesideProgram(QFile::encodeName(started).toStdString()));

    const QString package =
        QFileInfo(QFile::decodeName(WorldState.PackageFileName.c_str())).absoluteFilePath();
    QStringList args;
    for (const std::string& arg :
         PlayerArguments(QFile::encodeName(package).toStdString(), SceneBeingEdited()))
        args << QFile::decodeName(arg.c_str());
    OutputText->clear();
    AppendOutput(
        "Playing " + package +
        (SceneBeingEdited().empty() ? QString() : " from scene " + QText(SceneBeingEdited())));
    Log("play " + QFile::encodeName(package).toStdString(), "editor");
    PlayerProcess->setWorkingDirectory(QFileInfo(package).absolutePath());
    PlayerProcess->setProgram(started);
    PlayerProcess->setArguments(args);
    PlayerProcess->start(QIODevice::ReadOnly);
    FPlayerLogTimer->start();
}

void TForm1::ReadPlayerOutput() {
    for (const QByteArray& bytes :
         {PlayerProcess->readAllStandardOutput(), PlayerProcess->readAllStandardError()}) {
        QString text = QString::fromLocal8Bit(bytes);
        // The player rings the bell on stderr before some errors; the panel shows words.
        text.remove('\a');
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) AppendOutput(line);
    }
    if (FPlayerLog)
        for (const std::string& line : FPlayerLog->ReadLines()) AppendOutput(QText(line));
}

void TForm1::PlayerFinished(int exitCode, int exitStatus) {
    FPlayerLogTimer->stop();
    ReadPlayerOutput();
    if (FPlayerLog)
        for (const std::string& line : FPlayerLog->ReadRest()) AppendOutput(QText(line));
    if (exitStatus == QProcess::CrashExit)
        AppendOutput("The game ended abnormally (it crashed or was killed).");
    else
        AppendOutput(QString("The game ended with exit status %1.").arg(exitCode));
}
