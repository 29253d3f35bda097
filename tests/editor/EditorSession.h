#pragma once
// The editor's form under test: a QApplication on the offscreen platform (nothing here draws
// with GL), packages in a scratch folder, a logger there, and an answerer for the modal boxes
// the form opens, which keeps their texts.
#include "editor/EditorDocs.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"
#include "xml/XMLReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace edtest {

namespace fs = std::filesystem;

inline void StartApplication() {
    static int argc = 1;
    static char name[] = "test_editor";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the process ends: widgets of every test belong to it.
    new QApplication(argc, argv);
}

// Lets queued work (the tree's deferred clicks) run.
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Answers modal dialogs while it lives: by default a message box is answered with its default
// button (or closed) and its text kept; Handle replaces that for other dialogs.
class TModalAnswerer {
public:
    TModalAnswerer() {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Answer(); });
        Timer.start(5);
    }
    std::function<bool(QWidget*)> Handle;
    std::vector<std::string> Texts;
    std::vector<QMessageBox::Icon> Icons;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // A dialog that does not go away would hold the test until its time runs out.
        if (++Answered > 100) {
            ADD_FAILURE() << "a modal dialog does not close: "
                          << modal->windowTitle().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        if (Handle && Handle(modal)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Texts.push_back(box->text().toStdString());
            Icons.push_back(box->icon());
            box->done(QMessageBox::Ok);
        }
    }
    QTimer Timer;
    int Answered = 0;
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A document of a package file, read back with the store.
inline std::string ValueIn(const std::string& package, const std::string& folder,
                           const std::string& entry, const std::string& path) {
    TDataFile file(package);
    TMemoryStream text;
    if (file.ReadEntry(folder, entry, text) < 0) return "<no entry>";
    const std::unique_ptr<TXMLNode> root = TXMLStringReader(text.AsString()).Parse();
    const TXMLNode* node = root->FindPath(path);
    return node ? node->Value : "<no element>";
}

inline bool HasEntry(const std::string& package, const std::string& folder,
                     const std::string& entry) {
    return TDataFile(package).EntryExists(folder, entry);
}

inline std::string GeneratedPackage(const std::string& name) {
    return std::string(VRW_BINARY_DIR) + "/demo/" + name;
}

// A file dialog answer: path typed into the file name field, as a user types it, and the
// dialog accepted. Other dialogs are left to the answerer's defaults.
inline std::function<bool(QWidget*)> ChooseFile(const std::string& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QLineEdit* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name) return false;
        name->setText(QString::fromStdString(path));
        // Through the dialog's public face: QFileDialog keeps its override protected.
        static_cast<QDialog*>(dialog)->accept();
        return true;
    };
}

// The form shown and active, on a fresh world and editing state, logging to logBase + ".log",
// with an answerer for its modal boxes; and all of it ended again.
inline void StartForm(const std::string& logBase, std::unique_ptr<TModalAnswerer>& answers,
                      std::unique_ptr<TForm1>& form) {
    ResetWorldState();
    ResetEditorState();
    // The editor's settings (its recent packages) stay in the scratch folder.
    qputenv("XDG_CONFIG_HOME",
            QByteArray::fromStdString((fs::path(logBase).parent_path() / "config").string()));
    SetProgramLogger(TLogger::Open(logBase));
    answers = std::make_unique<TModalAnswerer>();
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

inline void StopForm(std::unique_ptr<TModalAnswerer>& answers, std::unique_ptr<TForm1>& form) {
    form.reset();
    answers.reset();
    SetProgramLogger(nullptr);
    ResetWorldState();
}

class TEditorSession : public testing::Test {
protected:
    void SetUp() override {
        StartApplication();
        StartForm(Dir / "editor", Answers, Form);
    }
    void TearDown() override { StopForm(Answers, Form); }

    // A copy of a generated package (demo.vrw, starter.vrw) in the scratch folder.
    std::string CopyOf(const std::string& generated) {
        const std::string path = Dir / generated;
        fs::copy_file(GeneratedPackage(generated), path, fs::copy_options::overwrite_existing);
        return path;
    }
    std::string Write(const TGamePackage& package, const std::string& name = "game.vrw") {
        const std::string path = Dir / name;
        package.Write(path);
        return path;
    }
    void Open(const std::string& path) {
        ASSERT_TRUE(Form->OpenPackage(QString::fromStdString(path)));
    }
    // A fresh form that opens path, as after a restart of the editor.
    void Reopen(const std::string& path) {
        Form.reset();
        ResetWorldState();
        Form = std::make_unique<TForm1>();
        Form->show();
        Open(path);
    }

    QTreeWidget& Tree() { return *Form->GameManagementTree; }
    QTreeWidgetItem* Top(TTreeNode node) { return Tree().topLevelItem(node); }
    std::vector<std::string> ChildTexts(TTreeNode node) {
        std::vector<std::string> texts;
        for (int i = 0; i < Top(node)->childCount(); ++i)
            texts.push_back(Top(node)->child(i)->text(0).toStdString());
        return texts;
    }
    // A mouse click on a node, as the user makes it.
    void Click(QTreeWidgetItem* node) {
        if (node->parent()) node->parent()->setExpanded(true);
        Tree().scrollToItem(node);
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {},
                          Tree().visualItemRect(node).center());
        Settle();
    }
    void Click(TTreeNode top, int child = -1) {
        Click(child < 0 ? Top(top) : Top(top)->child(child));
    }
    QWidget* Page() { return Form->MainEditScreen->currentWidget(); }
    // Types text into a field that has the focus, replacing what it held.
    template <class T> void TypeInto(T* field, const std::string& text) {
        field->setFocus();
        Settle();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    std::string Log() const {
        std::ifstream in(Dir / "editor.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TTempDir Dir;
    std::unique_ptr<TModalAnswerer> Answers;
    std::unique_ptr<TForm1> Form;
};

} // namespace edtest
