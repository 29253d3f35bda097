#include "editor/GLPanel.h"

#include "log/Logger.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <exception>

int PixelTypeOf(TPFDPixelTypes types) {
    return types.Has(GLp_TYPE_COLORINDEX) ? 1 : 0;
}

int LayerOf(TPFDLayerTypes layers) {
    if (layers.Has(GLL_UNDERLAY_PLANE)) return -1;
    if (layers.Has(GLL_OVERLAY_PLANE)) return 1;
    return 0;
}

TGLPanel::TGLPanel(QWidget* parent) : QOpenGLWidget(parent) {
    // The picture stays in the panel's framebuffer between draws: a paint request from the
    // system shows it again instead of drawing anew.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    RequestFormat();
}

TGLPanel::~TGLPanel() {
    // The handlers may release GL objects of this context; it is theirs to do while it lives.
    if (FReady) makeCurrent();
}

void TGLPanel::RequestFormat() {
    QSurfaceFormat format;
    // The runtime draws in immediate mode: a compatibility context.
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(FFlags.Has(GLf_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                        : QSurfaceFormat::SingleBuffer);
    format.setStereo(FFlags.Has(GLf_STEREO));
    const int channel = FColorBits >= 3 ? FColorBits / 3 : 8;
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(FDepthBits);
    // The toolkit falls back to the closest configuration the system has.
    setFormat(format);
}

void TGLPanel::SetGLFlags(TPFDFlags flags) {
    if (flags == FFlags) return;
    FFlags = flags;
    RequestFormat();
    FFormatChanged = FReady;
}

void TGLPanel::SetGLPixelType(TPFDPixelTypes types) {
    if (types == FPixelType) return;
    FPixelType = types;
    RequestFormat();
    FFormatChanged = FReady;
}

void TGLPanel::SetGLLayerType(TPFDLayerTypes layers) {
    if (layers == FLayerType) return;
    FLayerType = layers;
    RequestFormat();
    FFormatChanged = FReady;
}

void TGLPanel::Call(const std::function<void()>& handler) {
    if (handler) handler();
}

void TGLPanel::Redraw() {
    if (!isEnabled() || !FReady) return;
    makeCurrent();
    Call(OnGLDraw);
    if (FFlags.Has(GLf_DOUBLEBUFFER)) {
        ++FPresented;
        update();
    } else {
        glFlush();
    }
}

void TGLPanel::Reprepare() {
    // Before the context exists there is nothing to prepare in; the first showing prepares.
    if (!FReady) return;
    makeCurrent();
    Call(OnGLPrep);
    Call(OnResize);
}

QImage TGLPanel::GrabPicture() {
    return FReady ? grabFramebuffer() : QImage();
}

void TGLPanel::initializeGL() {
    FReady = true;
    // Called by the toolkit inside its own event: an error ends here, in the log.
    try {
        Call(OnGLInit);
        Call(OnGLPrep);
    } catch (const std::exception& e) {
        Log(e.what(), "GLPanel");
    }
    // The toolkit's resizeGL follows and runs OnResize.
}

void TGLPanel::resizeGL(int, int) {
    try {
        Call(OnResize);
    } catch (const std::exception& e) {
        Log(e.what(), "GLPanel");
    }
}

void TGLPanel::paintGL() {
    // Nothing: the panel draws when Redraw asks it to.
}

void TGLPanel::mousePressEvent(QMouseEvent* event) {
    FPressed = true;
    if (OnMouseDown) OnMouseDown(event);
}

void TGLPanel::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event);
}

void TGLPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event);
    if (FPressed && rect().contains(event->position().toPoint()) && OnClick) OnClick();
    FPressed = false;
}

void TGLPanel::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown)
        OnKeyDown(event);
    else
        QOpenGLWidget::keyPressEvent(event);
}

void TGLPanel::keyReleaseEvent(QKeyEvent* event) {
    if (OnKeyUp)
        OnKeyUp(event);
    else
        QOpenGLWidget::keyReleaseEvent(event);
}

void TGLPanel::focusInEvent(QFocusEvent* event) {
    QOpenGLWidget::focusInEvent(event);
    if (OnEnter) OnEnter();
}
