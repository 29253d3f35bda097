// File > Export...: the game made into a folder (and an archive of it) that players run
// without the kit, through the same exporter as vrw export.
#include "editor/EditorDocs.h"
#include "editor/PageExits.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "export/GameExport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Converts to the local file-name encoding for the std::string paths that the export request
// carries.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Adds Export... to the File menu and creates its folder dialog. CreateFileCommands calls it
// before UpdatePackageState first enables or disables Export1.
void TForm1::CreateExport() {
    QMenu* file = MainMenu1->findChild<QMenu*>("File1");
    Export1 = new QAction("Export...", this);
    Export1->setObjectName("Export1");
    Export1->setToolTip("Make the game a folder that players run on a Linux desktop");
    // Placed just above Exit in the File menu.
    file->insertAction(Exit1, Export1);
    connect(Export1, &QAction::triggered, this, [this] { Guarded([this] { Export1Click(); }); });

    ExportDialog1 = new QFileDialog(this, "Export Game: choose a folder");
    ExportDialog1->setObjectName("ExportDialog1");
    ExportDialog1->setAccessibleName("Folder to export the game into");
    ExportDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // Only folders can be chosen. The game is written into a new folder inside the chosen one.
    ExportDialog1->setFileMode(QFileDialog::Directory);
    ExportDialog1->setOption(QFileDialog::ShowDirsOnly);
}

// Stores the shown page, asks for a folder, and runs the exporter. If the exporter refuses with a
// list of problems, the user may retry with Force set. Cancelling at any step exports nothing.
void TForm1::Export1Click() {
    if (!GamePackageOpen()) return;
    // The export copies the package: what was typed on the page shown goes into it first.
    if (!FExits->Leave()) return;
    const QString package =
        QFileInfo(QFile::decodeName(WorldState.PackageFileName.c_str())).absoluteFilePath();
    const QString chosen = AskFileName(ExportDialog1);
    if (chosen.isEmpty()) return;
    TExportRequest request;
    request.Package = LocalPath(package);
    const std::string name = SafeGameName(QFileInfo(package).completeBaseName().toStdString());
    // The output folder is the safe game name plus "-linux", created inside the chosen folder.
    request.Out = LocalPath(QDir(chosen).filePath(QFile::decodeName((name + "-linux").c_str())));
    request.Name = name;
    // The path of this running program goes into the request.
    request.Tool = LocalPath(QCoreApplication::applicationFilePath());
    // A player program goes into the request only when one has been set.
    if (!PlayerProgram.isEmpty()) request.Player = LocalPath(PlayerProgram);
    TExportResult result;
    // Repeats until the export succeeds or the user declines. An accepted refusal sets Force
    // before the next try.
    for (;;) {
        try {
            result = ExportGame("linux", request);
            break;
        } catch (const EExportRefused& e) {
            QMessageBox box(QMessageBox::Warning, "Mossgate", QText(e.what()),
                            QMessageBox::NoButton, this);
            box.setObjectName("ExportRefusedBox");
            QStringList problems;
            for (const std::string& p : e.Problems) problems << QText(p);
            box.setInformativeText("The Problems panel lists them too. A game exported "
                                   "anyway fails where a player reaches them.");
            box.setDetailedText(problems.join("\n"));
            QPushButton* anyway = box.addButton("Export Anyway", QMessageBox::AcceptRole);
            anyway->setObjectName("ExportAnyway");
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            cancel->setObjectName("ExportCancel");
            box.setDefaultButton(cancel);
            box.setEscapeButton(cancel);
            box.exec();
            // Any button but Export Anyway, Escape included, ends without exporting.
            if (box.clickedButton() != anyway) return;
            request.Force = true;
        }
    }
    // Names the first written path and, when more than one was written, the last as well.
    QString text =
        "The game was exported to " + QText(result.Written.front()) +
        (result.Written.size() > 1 ? " and " + QText(result.Written.back()) : QString()) + ".";
    for (const std::string& w : result.Warnings) text += "\n\nWarning: " + QText(w) + ".";
    QMessageBox done(QMessageBox::Information, "Mossgate", text, QMessageBox::Ok, this);
    done.setObjectName("ExportDoneBox");
    done.exec();
}
