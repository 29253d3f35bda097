// The manual's pictures come from the real programs: manual_shots makes the first chapter's
// adventure in the editor and plays it in the player (a step that stops working fails here),
// and every picture it writes holds a picture.
#include "tests/manual/ManualText.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace manualtest {
namespace {

TEST(ManualPicturesTest, TheFirstAdventureIsMadePlayedAndPictured) {
    if (!HaveProgram("/usr/bin/xvfb-run") || !HaveProgram("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    TTempDir dir;
    const std::string out = (dir.Path() / "pictures").string();
    const std::string command =
        "ALSOFT_CONF=" + std::string(VRW_SOURCE_DIR) +
        "/tests/support/openal-null.conf xvfb-run -a -s '-screen 0 1024x768x24' " +
        MANUAL_SHOTS + " --quick --out " + out + " --templates " + VRW_BINARY_DIR +
        "/editor/templates --demo " + VRW_BINARY_DIR + "/demo/demo.vrw --vrw " + VRW_PROGRAM +
        " --engine " + ENGINE_PROGRAM + " 2>&1";
    const TToolRun run = RunTool(command);
    ASSERT_EQ(run.Status, 0) << run.Output;

    // The quick run draws the first chapter's pictures.
    for (const char* name : {"start-room.png", "start-door-event.png", "start-playing.png"}) {
        SCOPED_TRACE(name);
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(out + "/" + name)));
        EXPECT_GT(picture.width(), 100);
        EXPECT_GT(picture.height(), 100);
        // A blank grab is one colour; a drawn window has many.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 20);
    }
}

} // namespace
} // namespace manualtest
