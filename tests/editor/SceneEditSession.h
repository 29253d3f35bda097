#pragma once
// The scene's Edit tab on a real GL view, for the tests of the tab and of its view: a starter
// package shown on the tab, the object list, the property tabs driven as the user drives them,
// the view's pictures, and the world as the package holds it.
#include "editor/EditorTemplates.h"
#include "editor/GLPanel.h"
#include "editor/PackageWrites.h"
#include "editor/SceneObjects.h"
#include "tests/editor/EditorGLSession.h"
#include "tests/editor/SceneViewInput.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

#include <deque>
#include <regex>

namespace edtest {

inline bool Red(QRgb p) {
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}

// The element as text, without the texture ids the engine writes whenever it loads the
// textures (undo reloads them).
inline std::string Serialised(const TXMLNode& element) {
    TXMLNode root;
    root.AddChild(CloneNode(element));
    TMemoryStream text;
    root.SaveToStream(text);
    return std::regex_replace(text.AsString(), std::regex("<bitmapid>[0-9]*</bitmapid>"), "");
}

class TSceneEditSession : public TEditorSession {
protected:
    void SetUp() override {
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        SetTemplateDirectory(std::string(VRW_BINARY_DIR) + "/editor/templates");
        TEditorSession::SetUp();
        // Colour dialogs take the next colour of the queue.
        Answers->Handle = [this](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            if (!dialog || Colours.empty()) return false;
            dialog->setCurrentColor(Colours.front());
            Colours.pop_front();
            dialog->accept();
            return true;
        };
    }
    void TearDown() override {
        TEditorSession::TearDown();
        SetTemplateDirectory("");
    }

    void ShowEditTab(int scene = 0) {
        Click(NodeScenes, scene);
        Form->PCScenes->setCurrentWidget(Form->TabSheet4);
        Form->PCScenes->setCurrentWidget(Form->TSScenesEdit);
        Settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->GLPanel3->ContextReady(); }, 10000));
        Settle();
    }
    void OpenStarter() {
        Package = CopyOf("starter.vrw");
        Open(Package);
        ShowEditTab();
    }
    // Leaves the Edit tab (the save point of the property tabs).
    void LeaveTabs() {
        Form->PCScenes->setCurrentWidget(Form->TabSheet4);
        Settle();
    }

    TFirstPersonCamera& Camera() { return *WorldState.Camera; }
    TXMLNode& World() { return *WorldState.World; }
    TXMLNode& Last() { return *World().ChildAt(World().ChildCount() - 1); }
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (int i = 0; i < Form->lbitemnames->count(); ++i)
            names.push_back(Form->lbitemnames->item(i)->text().toStdString());
        return names;
    }
    void Insert(QAction* command) {
        command->trigger();
        Settle();
    }
    void SelectInList(const std::string& name) {
        const auto found =
            Form->lbitemnames->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name;
        QTest::mouseClick(Form->lbitemnames->viewport(), Qt::LeftButton, {},
                          Form->lbitemnames->visualItemRect(found.first()).center());
        Settle();
    }
    // Inserts a cube and chooses it in the list, which frames it in the middle of the view.
    void InsertAndFaceCube() {
        Insert(Form->SEMINCube);
        SelectInList(Last().ChildValue("name"));
    }
    QPoint Centre() { return {Form->GLPanel3->width() / 2, Form->GLPanel3->height() / 2}; }
    void ClickView(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Form->GLPanel3, button, {}, at);
        Settle();
    }
    // A button of a property tab, clicked as the user does (the tab shown first).
    void Press(QWidget* tab, QAbstractButton* button) {
        Form->ObjectProperties->setCurrentWidget(tab);
        Settle();
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    void Type(QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    }
    void SetColours(std::initializer_list<QColor> four) {
        Colours.assign(four.begin(), four.end());
        for (QPushButton* button : {Form->PickColorAmbientB, Form->PickColorDiffuseB,
                                    Form->PickColorSpecularB, Form->PickColorEmissionB})
            Press(Form->Color, button);
    }
    // Makes the selected object glow red whatever the light.
    void MakeRed() {
        SetColours({Qt::black, Qt::black, Qt::black, QColor(255, 0, 0)});
        Press(Form->Color, Form->ApplyColor);
    }
    void Place(const std::array<std::string, 3>& at) {
        Type(Form->SEBExpos, at[0]);
        Type(Form->SEBEypos, at[1]);
        Type(Form->SEBEzpos, at[2]);
        Press(Form->TabSheet1, Form->SEBApply);
    }
    QImage Picture() { return Form->GLPanel3->GrabPicture(); }
    // A point of the view where nothing is drawn (the clear colour shows), for clicks that
    // select nothing.
    QPoint Nowhere() {
        const QImage picture = Picture();
        for (int y = 2; y < picture.height(); y += 4)
            for (int x = 2; x < picture.width(); x += 4)
                if (Near(picture.pixel(x, y), 0, 0, 128, 2)) return {x, y};
        ADD_FAILURE() << "the whole view is covered";
        return {0, 0};
    }
    // Mean column of the red pixels, -1 without any.
    static double RedColumn(const QImage& picture) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (Red(picture.pixel(x, y))) sum += x, ++n;
        return n ? sum / n : -1;
    }

    // The world document as the package holds it once the editor's writes are done.
    std::unique_ptr<TXMLNode> StoredWorld() {
        DrainPackageWrites();
        TDataFile file(Package);
        TMemoryStream text;
        if (file.ReadEntry("worlds", "world1.xml", text) < 0) return nullptr;
        return TXMLStringReader(text.AsString()).Parse();
    }
    static const TXMLNode* Named(const TXMLNode* root, const std::string& name) {
        const TXMLNode* world = root ? root->FindChild("world") : nullptr;
        if (!world) return nullptr;
        const int index = FindObjectByName(*world, name);
        return index < 0 ? nullptr : world->ChildAt(index);
    }

    // Ctrl+Z with modifiers, in the window as it has the focus.
    void Shortcut(Qt::KeyboardModifiers modifiers) { KeyInWindow(Qt::Key_Z, modifiers); }
    void KeyInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), key, modifiers);
        Settle();
    }

    std::string Package;
    std::deque<QColor> Colours;
};

} // namespace edtest
