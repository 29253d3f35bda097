// The problems panel: what the package check finds, refreshed after every save; a double
// click opens the page of the entry at fault.
#include "editor/BackgroundWrites.h"
#include "editor/EditorDocs.h"
#include "editor/PackageWrites.h"
#include "editor/PageExits.h"
#include "editor/ProblemList.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

constexpr int ProblemEntryRole = Qt::UserRole;
constexpr int ProblemElementRole = Qt::UserRole + 1;

} // namespace

void TForm1::CreateWorkflow() {
    CreatePlay();
    CreateProblems();
}

void TForm1::CreateProblems() {
    ProblemsPanel = new QDockWidget("Problems", this);
    ProblemsPanel->setObjectName("ProblemsPanel");
    ProblemsList = new QTreeWidget(ProblemsPanel);
    ProblemsList->setObjectName("ProblemsList");
    ProblemsList->setAccessibleName("Problems");
    ProblemsList->setHeaderLabels({"Kind", "Problem"});
    ProblemsList->setRootIsDecorated(false);
    ProblemsList->header()->setStretchLastSection(true);
    ProblemsList->setWordWrap(true);
    // The header and a few rows stay visible however crowded the window is.
    ProblemsList->setMinimumHeight(ProblemsList->fontMetrics().height() * 5);
    ProblemsList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ProblemsPanel->setWidget(ProblemsList);
    // Beside the output panel, which shows once the game is played.
    addDockWidget(Qt::BottomDockWidgetArea, ProblemsPanel);
    splitDockWidget(ProblemsPanel, OutputPanel, Qt::Horizontal);
    // It shows itself when there is something to see (the status bar always counts).
    ProblemsPanel->hide();
    ProblemCounts = new QLabel(StatusBar1);
    ProblemCounts->setObjectName("ProblemCounts");
    ProblemCounts->setAccessibleName("Problem counts");
    StatusBar1->addPermanentWidget(ProblemCounts);
    connect(ProblemsList, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { ProblemsListDblClick(); }); });
}

void TForm1::RequestProblems() {
    if (FProblemsPending) return;
    FProblemsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FProblemsPending = false;
            Guarded([this] { CheckProblemsBehind(); });
        },
        Qt::QueuedConnection);
}

void TForm1::CheckProblemsBehind() {
    if (!ProblemsList) return;
    if (!GamePackageOpen()) {
        ShowProblems({});
        return;
    }
    // The check reads the package: what is queued for it is written first.
    if (PackageWritesQueued()) {
        FProblemsAfterWrites = true;
        return;
    }
    if (FCheckingProblems) {
        FProblemsAgain = true;
        return;
    }
    if (FProblemCheck.joinable()) FProblemCheck.join();
    FCheckingProblems = true;
    const std::string path = WorldState.PackageFileName;
    FProblemCheck = std::thread([this, path] {
        LowerThisThreadsPriority();
        std::vector<TProblem> problems;
        try {
            problems = ReadProblems(path);
        } catch (const std::exception& e) {
            problems = {{true, "", "", e.what()}};
        }
        QMetaObject::invokeMethod(
            this, [this, path, problems] { ProblemsChecked(path, problems); },
            Qt::QueuedConnection);
    });
}

void TForm1::ProblemsChecked(const std::string& path, const std::vector<TProblem>& problems) {
    FCheckingProblems = false;
    if (FProblemCheck.joinable()) FProblemCheck.join();
    // A check of a package closed meanwhile, or one changed since, is not shown.
    if (FProblemsAgain) {
        FProblemsAgain = false;
        RequestProblems();
        return;
    }
    if (GamePackageOpen() && WorldState.PackageFileName == path) ShowProblems(problems);
}

void TForm1::RefreshProblems() {
    if (!ProblemsList) return;
    if (FProblemCheck.joinable()) FProblemCheck.join();
    FCheckingProblems = FProblemsAgain = false;
    ShowProblems(GamePackageOpen() ? ReadProblems() : std::vector<TProblem>());
}

void TForm1::ShowProblems(const std::vector<TProblem>& problems) {
    ProblemsList->clear();
    int errors = 0, warnings = 0;
    if (GamePackageOpen()) {
        for (const TProblem& problem : problems) {
            auto* row = new QTreeWidgetItem(
                ProblemsList, {problem.Error ? "Error" : "Warning", QText(problem.Text)});
            row->setToolTip(1, QText(problem.Text));
            row->setData(0, ProblemEntryRole, QText(problem.Entry));
            row->setData(0, ProblemElementRole, QText(problem.Element));
            ++(problem.Error ? errors : warnings);
        }
    }
    // More problems than before (a new package, or a save that made one): the panel shows.
    if (errors + warnings > FProblemCount) ProblemsPanel->show();
    FProblemCount = errors + warnings;
    ProblemCounts->setText(GamePackageOpen() ? QString("%1 error%2, %3 warning%4")
                                                   .arg(errors)
                                                   .arg(errors == 1 ? "" : "s")
                                                   .arg(warnings)
                                                   .arg(warnings == 1 ? "" : "s")
                                             : QString());
}

void TForm1::ProblemsListDblClick() {
    const QTreeWidgetItem* row = ProblemsList->currentItem();
    if (!row || !GamePackageOpen()) return;
    const TProblemPage page = PageOfProblem(DocText(row->data(0, ProblemEntryRole).toString()),
                                            DocText(row->data(0, ProblemElementRole).toString()));
    if (page.Top < 0) return;
    const bool child = page.Top == NodeItems || page.Top == NodeEvents || page.Top == NodeDialogs;
    TNodeKey key{page.Top, {}};
    if (child) key.Data = QText(page.Entry);
    if (page.Top == NodeScenes && page.Scene >= 0) key.Data = page.Scene;
    SelectNode(key);
    // An entry the tree leaves out (it lacks what the tree shows) opens its folder's page.
    if (!(KeyOf(GameManagementTree->currentItem()) == key)) SelectNode({page.Top, {}});
    GameManagementTreeClick();
    QTreeWidget* const libraries[] = {LVTextures, List3DMeshes, ListSoundFX};
    const int libraryNodes[] = {NodeTextures, Node3DMeshes, NodeSoundFX};
    for (size_t i = 0; i < std::size(libraries); ++i) {
        if (page.Top != libraryNodes[i]) continue;
        const QList<QTreeWidgetItem*> found =
            libraries[i]->findItems(QText(page.Entry), Qt::MatchFixedString);
        if (!found.isEmpty()) libraries[i]->setCurrentItem(found.first());
    }
}
