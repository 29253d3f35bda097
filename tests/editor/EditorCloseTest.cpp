// Closing the editor's window always ends the editor, also after a scene's Edit tab (a GL
// widget) was shown: the real program is started, shown a scene's view and asked to close by
// the close box, many times, and must end with status 0 each time.
#include "tests/editor/SceneEditSession.h"
#include "tests/support/EngineSession.h"

using namespace vrwtest;

namespace {

// The close box as the window manager sends it.
void SendCloseBox(::Display* display, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

class CloseTest : public edtest::TSceneEditSession {};

// A tool finds the window when it appears; showing a scene's view must not make the window
// anew under it (the close box then went to a window that was gone, or closing crashed).
TEST_F(CloseTest, TheSceneViewKeepsTheWindowThatCloses) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const WId window = Form->winId();
    OpenStarter();
    EXPECT_EQ(Form->winId(), window);
    ::Display* display = XOpenDisplay(qgetenv("DISPLAY").constData());
    ASSERT_NE(display, nullptr);
    SendCloseBox(display, static_cast<::Window>(window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, 10000));
    XCloseDisplay(display);
}

TEST(EditorCloseTest, TheCloseBoxEndsTheEditorEveryTimeAfterTheSceneView) {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    TTempDir dir;
    TXServer x(dir.Path());
    if (x.Display.empty()) GTEST_SKIP() << "Xvfb did not start";
    ::Display* display = XOpenDisplay(x.Display.c_str());
    ASSERT_NE(display, nullptr);
    const fs::path program = dir.Path() / "editor";
    fs::copy_file(EDITOR_PROGRAM, program);
    const fs::path package = dir.Path() / "demo.vrw";
    fs::copy_file(std::string(VRW_BINARY_DIR) + "/demo/demo.vrw", package);
    const fs::path log = dir.Path() / "editor.log";
    const std::vector<std::string> env = {"DISPLAY=" + x.Display, "QT_QPA_PLATFORM=xcb",
                                          "XDG_CONFIG_HOME=" + (dir.Path() / "config").string()};
    // About half of the closes went wrong when this failed: a dozen runs show it.
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(log);
        TChild editor;
        editor.Start({program.string(), package.string(), "--scene", "1"}, dir.Path(), env,
                     dir.Path() / "editor.out");
        ::Window window = 0;
        ASSERT_TRUE(WaitFor([&] {
            return ReadText(log).find("MSG : Done IN : SceneSEditShow") != std::string::npos &&
                   (window = FindWindowNamed(display, "demo.vrw - Mossgate")) != 0;
        })) << ReadText(dir.Path() / "editor.out")
            << ReadText(log);
        SendCloseBox(display, window);
        ASSERT_TRUE(editor.Wait(std::chrono::seconds(20))) << "still running after the close box";
        EXPECT_EQ(editor.ExitCode(), 0) << ReadText(dir.Path() / "editor.out");
    }
    XCloseDisplay(display);
}
