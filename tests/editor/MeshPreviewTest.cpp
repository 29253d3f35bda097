// The mesh previews on a real GL panel: the library page's preview draws the selected model
// and its timer redraws it while the page is shown; the mesh picker shows its preview only
// while it is open.
#include "editor/GLPanel.h"
#include "editor/selmesh.h"
#include "tests/assets/MeshBytes.h"
#include "tests/editor/EditorGLSession.h"

#include <QPushButton>
#include <QTreeWidget>

namespace edtest {
namespace {

// A square of 16 units facing the eye: at 50 units it fills half of the preview's height.
std::string Square3DS() {
    using namespace meshbytes;
    return File(Object("square", Vertices({{-8, -8, 0}, {8, -8, 0}, {8, 8, 0}, {-8, 8, 0}}) +
                                     Faces({{0, 1, 2}, {0, 2, 3}})));
}

// Pixels that are not the preview's dark blue background.
int Drawn(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) n += !Near(picture.pixel(x, y), 0, 0, 51, 4);
    return n;
}

void Select(QTreeWidget& list, const char* caption) {
    const auto found = list.findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list.setCurrentItem(found.first());
    Settle();
}

class MeshPreviewTest : public TEditorSession {
protected:
    void SetUp() override {
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        TEditorSession::SetUp();
        Open(
            Write(TGamePackage().Set("3ds", "House.3DS", Square3DS()).Set("3ds", "empty.3ds", "")));
    }
};

TEST_F(MeshPreviewTest, ThePagesPreviewDrawsTheModelAndItsTimerRedrawsIt) {
    Click(Node3DMeshes);
    TGLPanel* panel = Form->GLMeshPreview;
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->ContextReady(); }, 10000));
    Select(*Form->List3DMeshes, "House.3DS");
    const QImage picture = panel->GrabPicture();
    const int area = picture.width() * picture.height();
    EXPECT_GT(Drawn(picture), area / 10);
    EXPECT_TRUE(Near(picture.pixel(2, 2), 0, 0, 51, 4)) << "the background";
    // An entry the reader reads as no model at all leaves the background only.
    Select(*Form->List3DMeshes, "empty.3ds");
    EXPECT_EQ(Drawn(panel->GrabPicture()), 0);

    const int presented = panel->Presented();
    QTest::qWait(350);
    EXPECT_GE(panel->Presented(), presented + 2) << "Timer1 redraws the page's preview";
    Click(NodeGame);
    const int away = panel->Presented();
    QTest::qWait(250);
    EXPECT_EQ(panel->Presented(), away) << "no redraws while another page is shown";
}

TEST_F(MeshPreviewTest, ThePickersPreviewShowsWhileThePickerIsOpen) {
    TSelect3DMesh& picker = *Form->Select3DMesh;
    int drawn = -1;
    bool shown = false;
    Answers->Handle = [&](QWidget* modal) {
        if (modal != &picker) return false;
        if (!picker.GLMeshPreview->ContextReady()) return true; // asked again on the next tick
        shown = picker.GLMeshPreview->isVisible();
        Select(*picker.List3DMeshes, "House.3DS");
        drawn = Drawn(picker.GLMeshPreview->GrabPicture());
        QTest::mouseClick(picker.OKBtn, Qt::LeftButton);
        return true;
    };
    EXPECT_FALSE(picker.GLMeshPreview->isVisible());
    ASSERT_TRUE(picker.ShowPicker());
    EXPECT_EQ(picker.PickedName, "House.3DS");
    EXPECT_TRUE(shown);
    EXPECT_GT(drawn, 137 * 109 / 10);
    EXPECT_FALSE(picker.GLMeshPreview->isVisible());
}

} // namespace
} // namespace edtest
