#pragma once
// The mouse in a scene view as the window system sends it, and the point of the view where a
// scene point is drawn.
#include "editor/GLPanel.h"
#include "editor/SceneCamera.h"
#include "tests/editor/EditorSession.h"

#include <QMouseEvent>

#include <cmath>

namespace edtest {

// The point of the view where the scene point is drawn, as the camera projects it.
inline QPoint ViewPixel(const TGLPanel& view, const TFirstPersonCamera& camera, const TVec3& at) {
    const TViewSize size{view.width(), view.height()};
    const TVec3 d = at - EyeOf(camera);
    const double depth = Dot(d, ViewForward(camera));
    const double t = std::tan(camera.ViewVolume().FieldOfView / 2 * 3.14159265358979 / 180);
    const double x = Dot(d, ViewRight(camera)) / depth / (t * size.Aspect());
    const double y = Dot(d, ViewUp(camera)) / depth / t;
    return {static_cast<int>(std::lround((x + 1) / 2 * size.Width)),
            static_cast<int>(std::lround((1 - y) / 2 * size.Height))};
}

// The mouse in the view, as the window system sends it.
inline void SendMouse(TGLPanel& view, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(&view, &event);
}

// Presses button at from, moves to to in a few steps, and lets go there.
inline void DragInView(TGLPanel& view, QPoint from, QPoint to, Qt::MouseButton button,
                       Qt::KeyboardModifiers modifiers = {}) {
    SendMouse(view, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
    SendMouse(view, QEvent::MouseButtonPress, from, button, button, modifiers);
    constexpr int Steps = 6;
    for (int i = 1; i <= Steps; ++i)
        SendMouse(view, QEvent::MouseMove, from + (to - from) * i / Steps, Qt::NoButton, button,
                  modifiers);
    SendMouse(view, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    Settle();
}

} // namespace edtest
