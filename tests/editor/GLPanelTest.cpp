// The GL panel on its own: the order of its handlers, drawing on request only, and the
// format properties.
#include "editor/GLPanel.h"
#include "tests/editor/EditorGLSession.h"

#include <GL/gl.h>

namespace edtest {
namespace {

// Every handler pushes its name onto Calls, so the tests can check the order of calls. The draw
// handler clears to (Red, 0, 1), so the centre pixel shows which Red the last real draw used:
// magenta for 1, blue for 0.
class GLPanelTest : public testing::Test {
protected:
    void SetUp() override {
        if (!StartGLApplication()) GTEST_SKIP() << "no X server for GL widgets";
        Window = std::make_unique<QWidget>();
        Window->resize(200, 150);
        Panel = new TGLPanel(Window.get());
        Panel->resize(200, 150);
        Panel->OnGLInit = [this] { Calls.push_back("init"); };
        Panel->OnGLPrep = [this] { Calls.push_back("prep"); };
        Panel->OnResize = [this] { Calls.push_back("resize"); };
        Panel->OnGLDraw = [this] {
            Calls.push_back("draw");
            glClearColor(Red, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        };
    }
    void Show() {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Settle();
    }
    // The centre of the 200 by 150 panel; any pixel would do, since the clear fills the whole
    // surface.
    QRgb Middle() { return Panel->GrabPicture().pixel(100, 75); }

    std::unique_ptr<QWidget> Window;
    TGLPanel* Panel = nullptr;
    std::vector<std::string> Calls;
    float Red = 1.0f;
};

TEST_F(GLPanelTest, FirstShowingInitialisesPreparesAndSizesButDoesNotDraw) {
    // The context does not exist yet, so this Redraw must leave Calls empty.
    Panel->Redraw(); // no context yet: nothing
    Show();
    EXPECT_TRUE(Panel->ContextReady());
    // The layout may size the surface more than once; nothing is drawn unasked.
    ASSERT_GE(Calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Calls.begin(), Calls.begin() + 3),
              (std::vector<std::string>{"init", "prep", "resize"}));
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "draw"), 0);
    Calls.clear();
    // Reprepare runs the prep and resize handlers again in that order, and Redraw then adds
    // exactly one draw.
    Panel->Reprepare();
    Panel->Redraw();
    EXPECT_EQ(Calls, (std::vector<std::string>{"prep", "resize", "draw"}));
    // With Red at 1 and blue at 1 the clear is (255, 0, 255), proving the draw reached the
    // surface.
    EXPECT_TRUE(Near(Middle(), 255, 0, 255));
}

TEST_F(GLPanelTest, PaintRequestsShowTheLastPictureWithoutDrawing) {
    Show();
    Panel->Redraw();
    Calls.clear();
    // A draw after this line would clear to (0, 0, 255). The magenta expected below therefore
    // proves that update and repaint only show the stored picture.
    Red = 0.0f; // a draw now would change the picture
    Panel->update();
    Panel->repaint();
    Settle();
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(Near(Middle(), 255, 0, 255));
}

TEST_F(GLPanelTest, DisabledPanelIgnoresRedraw) {
    Show();
    Calls.clear();
    // Disabled, Redraw calls no handler. Enabling the panel again restores exactly one draw per
    // Redraw.
    Panel->setEnabled(false);
    Panel->Redraw();
    EXPECT_TRUE(Calls.empty());
    Panel->setEnabled(true);
    Panel->Redraw();
    EXPECT_EQ(Calls, (std::vector<std::string>{"draw"}));
}

TEST_F(GLPanelTest, WithoutDoubleBufferDrawsWithoutPresenting) {
    // Changed before Show, the flags are part of the first context, so FormatChanged stays false
    // and nothing is presented.
    Panel->SetGLFlags(Panel->GLFlags().Without(GLf_DOUBLEBUFFER));
    Show();
    Panel->Redraw();
    EXPECT_EQ(Panel->Presented(), 0);
    EXPECT_FALSE(Panel->FormatChanged()); // set before the context existed
    // Changed once the context exists, the flags count as a format change, and the next Redraw
    // presents one frame.
    Panel->SetGLFlags(Panel->GLFlags().With(GLf_DOUBLEBUFFER));
    Panel->Redraw();
    EXPECT_EQ(Panel->Presented(), 1);
    EXPECT_TRUE(Panel->FormatChanged());
}

TEST(GLPanelFormat, DefaultsAndPrecedence) {
    const TPFDFlags defaults{GLf_DOUBLEBUFFER, GLf_DRAW_TO_WINDOW, GLf_SUPPORT_OPENGL};
    EXPECT_EQ(defaults.Word(), 37u);
    // The expected values show the colour-index type winning over RGBA when both are given.
    EXPECT_EQ(PixelTypeOf({GLp_TYPE_RGBA}), 0);
    EXPECT_EQ(PixelTypeOf({GLp_TYPE_RGBA, GLp_TYPE_COLORINDEX}), 1);
    EXPECT_EQ(LayerOf({GLL_MAIN_PLANE}), 0);
    // The main plane with the overlay gives 1, while overlay with underlay gives -1, so a combined
    // set resolves to one layer.
    EXPECT_EQ(LayerOf({GLL_MAIN_PLANE, GLL_OVERLAY_PLANE}), 1);
    EXPECT_EQ(LayerOf({GLL_OVERLAY_PLANE, GLL_UNDERLAY_PLANE}), -1);
}

} // namespace
} // namespace edtest
