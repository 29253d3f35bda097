// The scene's Edit tab at scale: a package whose one world holds N objects, with 2,000 item
// documents and 2,000 events, opened in the editor's form; the commands an author uses most,
// timed on the main thread. The Edit tab's view is GL: run it under an X server.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" editor_bench [N ...]   (default 1000 5000 20000)
//   options: --runs R (default 3), --keep DIR (write the packages there and keep them)
//
// Each figure is the main thread's wall time from the command until its queued work has run
// (the problem list's refresh included), in ms: the minimum and the median of R runs. "write"
// is how long the background writes of the run took to finish afterwards (0 when the editor
// writes on the main thread). "first Edit" is the first showing of the tab after the package
// opened, which reads the world; later showings may keep it. Each N runs in a process of its
// own. Before the first command
// of each run the author looks at the scene for a second, as the editor prepares what it can
// in idle time. EDITOR_BENCH_STEPS=1 prints every step's time with the main thread's
// processor time.
#include "bench/BenchClock.h"
#include "bench/BenchScene.h"
#include "common/Stream.h"
#include "editor/EditorDocs.h"
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/PackageWrites.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "tests/support/TempDir.h"
#include "tools/gen/Assets.h"
#include "tools/gen/GameDocuments.h"
#include "tools/gen/GamePackage.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int ItemDocuments = 2000;
constexpr int Events = 2000;
constexpr int ThinkMs = 1000;

// Objects in rows in front of the start, each with what the Edit tab completes on selection
// (about 1 KB of world text each, as authored worlds hold).
TGame BenchGame(int count) {
    TScene scene = LitBenchScene("Bench");
    scene.Start = {0, 2, 0};
    for (int i = 0; i < count; ++i) {
        TWorldItem item;
        item.Id = i + 2;
        item.Type = i % 2 ? ItemType::Plane : ItemType::Cube;
        item.Name = (i % 2 ? "planenr" : "cubenr") + std::to_string(item.Id);
        const int row = i / 50, column = i % 50;
        item.Position = {-25.0 + column, 0.5, -10.0 - 2.0 * row};
        item.Rotate = TXyz{0, static_cast<double>((i * 37) % 90), 0};
        item.Scale = TXyz{1, 1, 1};
        TMaterial m;
        m.Diffuse = {(i * 53) % 256, (i * 97) % 256, (i * 151) % 256, 255};
        item.Color = m;
        item.Sound = "none.wav";
        item.Collideable = item.Walkable = true;
        scene.Items.push_back(item);
    }
    TGame game;
    game.Description = "Editor bench";
    game.Author = "bench";
    game.Scenes.push_back(scene);
    for (int i = 0; i < ItemDocuments; ++i) {
        TItemEvents item;
        item.Number = i + 1;
        item.World = 1;
        item.WorldId = 2 + i % std::max(1, count);
        item.Name = "item" + std::to_string(i + 1);
        item.Description = "An item of the bench";
        item.Verbs.Look = 1 + i % Events;
        game.Items.push_back(item);
    }
    for (int i = 0; i < Events; ++i) {
        TEvent event;
        event.Number = i + 1;
        event.Name = "event" + std::to_string(i + 1);
        event.Description = "An event of the bench";
        event.Actions.push_back({ActionCode::DisplayDescription, std::nullopt});
        game.Events.push_back(event);
    }
    return game;
}

void WriteBenchPackage(int count, const std::string& path) {
    std::vector<TEntry> entries = InterfaceEntries(DefaultFonts());
    for (TEntry& e : GameEntries(BenchGame(count))) entries.push_back(std::move(e));
    WritePackageFile(path, entries);
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Modal boxes would stop the run: each is closed, and its text shown.
void AnswerModals() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::fprintf(stderr, "message box: %s\n", box->text().toStdString().c_str());
        box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    }
}

struct TSteps {
    std::vector<double> Open, Insert, Apply, Undo, Redo, Leave, Write;
};

double Timed(const std::function<void()>& step) {
    const double start = NowMs(), cpu = ThreadCpuMs();
    step();
    Settle();
    const double wall = NowMs() - start;
    if (std::getenv("EDITOR_BENCH_STEPS"))
        std::fprintf(stderr, "  step: %.0f ms, %.0f ms of processor time\n", wall, ThreadCpuMs() - cpu);
    return wall;
}

// What the background writer still had to do, waited for outside the timed steps.
double WaitForWrites() {
    const double start = NowMs();
    DrainPackageWrites();
    Settle();
    return NowMs() - start;
}

int RunCount(int count, int runs, const std::string& dir) {
    const std::string package = dir + "/bench" + std::to_string(count) + ".vrw";
    const double written = NowMs();
    WriteBenchPackage(count, package);
    {
        TDataFile file(package);
        TMemoryStream world;
        file.ReadEntry("worlds", WorldEntryName(1), world);
        std::fprintf(stderr, "N=%d: package written in %.0f ms (%.1f MB; world %.1f MB)\n", count,
                     NowMs() - written,
                     static_cast<double>(std::filesystem::file_size(package)) / 1e6,
                     static_cast<double>(world.AsString().size()) / 1e6);
    }

    static int argc = 1;
    static char name[] = "editor_bench";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &AnswerModals);
    answerer.start(20);
    ResetWorldState();
    ResetEditorState();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir + "/config"));
    SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
    // The editor logs as it does for the author: the log's cost is part of the figures.
    SetProgramLogger(TLogger::Open(dir + "/editor" + std::to_string(count)));
    auto form = std::make_unique<TForm1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return 1;
    if (!form->OpenPackage(QString::fromStdString(package))) return 1;
    Settle();
    // The scene chosen in the game tree, as the author clicks it.
    QTreeWidget& tree = *form->GameManagementTree;
    QTreeWidgetItem* scene = tree.topLevelItem(NodeScenes)->child(0);
    scene->parent()->setExpanded(true);
    tree.scrollToItem(scene);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(scene).center());
    Settle();

    TSteps t;
    for (int run = 0; run < runs; ++run) {
        form->PCScenes->setCurrentWidget(form->TabSheet4);
        Settle();
        t.Open.push_back(Timed([&] {
            form->PCScenes->setCurrentWidget(form->TSScenesEdit);
            if (!QTest::qWaitFor([&] { return form->GLPanel3->ContextReady(); }, 20000))
                std::fprintf(stderr, "the scene view has no GL context\n");
        }));
        // The author looks at the scene before the first command: what the editor prepares
        // in idle time is ready by then.
        QTest::qWait(ThinkMs);
        double write = WaitForWrites();
        t.Insert.push_back(Timed([&] { form->SEMINCube->trigger(); }));
        write += WaitForWrites();
        form->SEBExpos->setText(QString::number(run + 3));
        form->SEBEypos->setText("1");
        form->SEBEzpos->setText("-4");
        t.Apply.push_back(Timed([&] { form->SEBApply->click(); }));
        write += WaitForWrites();
        t.Undo.push_back(Timed([&] { form->Undo1->trigger(); }));
        write += WaitForWrites();
        t.Redo.push_back(Timed([&] { form->Redo1->trigger(); }));
        write += WaitForWrites();
        // Back to the world as it was, then away from the scene's Edit tab.
        form->Undo1->trigger();
        Settle();
        form->Undo1->trigger();
        Settle();
        write += WaitForWrites();
        t.Leave.push_back(Timed([&] { form->PCScenes->setCurrentWidget(form->TabSheet4); }));
        write += WaitForWrites();
        t.Write.push_back(write);
    }
    form.reset();
    SetProgramLogger(nullptr);

    auto column = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char text[40];
        std::snprintf(text, sizeof text, "%.0f/%.0f", v.front(), v[v.size() / 2]);
        return std::string(text);
    };
    std::printf("%-7d %-11s %-11s %-11s %-11s %-11s %-11s %-11.0f %-11s\n", count,
                column(t.Insert).c_str(), column(t.Undo).c_str(), column(t.Redo).c_str(),
                column(t.Apply).c_str(), column(t.Leave).c_str(), column(t.Open).c_str(),
                t.Open.front(), column(t.Write).c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    int runs = 3;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {1000, 5000, 20000};
    // No sound card is needed.
    setenv("ALSOFT_DRIVERS", "null", 0);
    TTempDir scratch;
    const std::string dir = keep.empty() ? scratch.Path().string() : keep;
    std::printf("N       insert      undo        redo        apply       leave       "
                "open Edit   first Edit  write\n");
    std::fflush(stdout);
    for (int count : counts) {
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) _exit(RunCount(count, runs, dir));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "N=%d failed (status %d)\n", count, status);
            return 1;
        }
    }
    return 0;
}
