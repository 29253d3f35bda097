#pragma once
// The editor's form with its GL panels: the same session as the form tests, but on a private
// X server (one per test process), since GL widgets need a window system with GL.
#include "tests/editor/EditorSession.h"
#include "tests/support/EngineSession.h"

#include <QImage>

namespace edtest {

// Starts the X server and points the application at it, once per process. False when no
// server could be started (the tests are skipped then).
inline bool StartGLApplication() {
    static std::unique_ptr<TTempDir> scratch;
    static std::unique_ptr<vrwtest::TXServer> server;
    if (!QApplication::instance()) {
        if (!vrwtest::OnPath("Xvfb")) return false;
        scratch = std::make_unique<TTempDir>();
        server = std::make_unique<vrwtest::TXServer>(scratch->Path());
        if (server->Display.empty()) return false;
        qputenv("DISPLAY", QByteArray::fromStdString(server->Display));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
        StartApplication();
    }
    return QGuiApplication::platformName() == "xcb";
}

// Colour helpers for pictures grabbed from a panel.
inline bool Near(QRgb pixel, int r, int g, int b, int tolerance = 8) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

} // namespace edtest
