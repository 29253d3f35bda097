#include "editor/GLPanel.h"

#include "log/Logger.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWheelEvent>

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

// The GL widget inside a panel: it fills the panel and hands everything to it.
class TGLSurface : public QOpenGLWidget {
public:
    TGLSurface(TGLPanel* panel, const QSurfaceFormat& format) : QOpenGLWidget(panel), Panel(panel) {
        // The picture stays in the framebuffer between draws: a paint request from the
        // system shows it again instead of drawing anew.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        setFormat(format);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void initializeGL() override { Panel->SurfaceReady(); }
    void resizeGL(int, int) override { Panel->SurfaceResized(); }
    void paintGL() override {} // the panel draws when Redraw asks it to
    void mousePressEvent(QMouseEvent* event) override { Panel->SurfaceMouse(event); }
    void mouseMoveEvent(QMouseEvent* event) override { Panel->SurfaceMouse(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Panel->SurfaceMouse(event); }
    void wheelEvent(QWheelEvent* event) override { Panel->wheelEvent(event); }
    void keyPressEvent(QKeyEvent* event) override { Panel->keyPressEvent(event); }
    void keyReleaseEvent(QKeyEvent* event) override { Panel->keyReleaseEvent(event); }
    void focusInEvent(QFocusEvent* event) override {
        QOpenGLWidget::focusInEvent(event);
        if (Panel->OnEnter) Panel->OnEnter();
    }

private:
    TGLPanel* Panel;
};

TGLPanel::TGLPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Before the window that will hold the panel is shown: see the header.
    if (OpenGLAvailable()) CreateSurface();
}

TGLPanel::~TGLPanel() {
    // The handlers may release GL objects of this context; it is theirs to do while it lives.
    makeCurrent();
}

bool OpenGLAvailable() {
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

void TGLPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CreateSurface();
    // Until the context is made, the properties set since the surface was made still count.
    if (FSurface && !FReady) FSurface->setFormat(RequestedFormat());
}

QSurfaceFormat TGLPanel::RequestedFormat() const {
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
    return format;
}

void TGLPanel::CreateSurface() {
    if (FSurface || FNoOpenGL) return;
    // The toolkit aborts when a GL surface is shown on a display without OpenGL: say so instead.
    if (!OpenGLAvailable()) {
        FNoOpenGL = new QLabel("This display has no OpenGL: nothing can be drawn here.", this);
        FNoOpenGL->setObjectName("NoOpenGL");
        FNoOpenGL->setWordWrap(true);
        layout()->addWidget(FNoOpenGL);
        return;
    }
    // The toolkit falls back to the closest configuration the system has.
    FSurface = new TGLSurface(this, RequestedFormat());
    setFocusProxy(FSurface);
    layout()->addWidget(FSurface);
    FSurface->show();
}

void TGLPanel::RequestFormat() {
    // The request is read when the surface is made; after that it is only recorded.
    FFormatChanged = FReady;
}

void TGLPanel::SetGLFlags(TPFDFlags flags) {
    if (flags == FFlags) return;
    FFlags = flags;
    RequestFormat();
}

void TGLPanel::SetGLPixelType(TPFDPixelTypes types) {
    if (types == FPixelType) return;
    FPixelType = types;
    RequestFormat();
}

void TGLPanel::SetGLLayerType(TPFDLayerTypes layers) {
    if (layers == FLayerType) return;
    FLayerType = layers;
    RequestFormat();
}

void TGLPanel::Call(const std::function<void()>& handler) {
    if (handler) handler();
}

void TGLPanel::CallGuarded(const std::function<void()>& handler) {
    try {
        Call(handler);
    } catch (const std::exception& e) {
        Log(e.what(), "GLPanel");
    }
}

void TGLPanel::makeCurrent() {
    if (FSurface && FReady) FSurface->makeCurrent();
}

TGLPanel::TRedrawHold::TRedrawHold(TGLPanel* panel) : FPanel(panel) {
    if (FPanel) ++FPanel->FRedrawHolds;
}

TGLPanel::TRedrawHold::~TRedrawHold() {
    try {
        Release();
    } catch (...) {
    }
}

void TGLPanel::TRedrawHold::Release() {
    TGLPanel* panel = FPanel.data();
    FPanel.clear();
    if (!panel) return;
    // The layouts the command changed settle first, still held (showing the property panel
    // resizes the view), so that the one picture is drawn at the view's final size.
    if (panel->FRedrawHolds == 1 && panel->FRedrawWanted)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (--panel->FRedrawHolds > 0 || !panel->FRedrawWanted) return;
    panel->FRedrawWanted = false;
    panel->Redraw();
}

void TGLPanel::Redraw() {
    if (FRedrawHolds > 0) {
        FRedrawWanted = true;
        return;
    }
    DrawNow();
}

void TGLPanel::DrawNow() {
    if (!isEnabled() || !FReady) return;
    // This picture shows everything changed so far.
    FRedrawWanted = false;
    makeCurrent();
    Call(OnGLDraw);
    if (FFlags.Has(GLf_DOUBLEBUFFER)) {
        ++FPresented;
        FSurface->update();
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
    return FReady ? FSurface->grabFramebuffer() : QImage();
}

QSize TGLPanel::PixelSize() const {
    return size() * devicePixelRatio();
}

QPoint TGLPanel::PixelPoint(QPointF at) const {
    return (at * devicePixelRatio()).toPoint();
}

void TGLPanel::SurfaceReady() {
    FReady = true;
    CallGuarded(OnGLInit);
    CallGuarded(OnGLPrep);
    // The surface's resize follows and runs OnResize.
}

void TGLPanel::SurfaceResized() {
    CallGuarded(OnResize);
}

void TGLPanel::wheelEvent(QWheelEvent* event) {
    if (OnWheel)
        OnWheel(event);
    else
        event->ignore();
}

void TGLPanel::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown)
        OnKeyDown(event);
    else
        event->ignore();
}

void TGLPanel::keyReleaseEvent(QKeyEvent* event) {
    if (OnKeyUp)
        OnKeyUp(event);
    else
        event->ignore();
}

void TGLPanel::SurfaceMouse(QMouseEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        FPressed = true;
        if (OnMouseDown) OnMouseDown(event);
        break;
    case QEvent::MouseMove:
        if (OnMouseMove) OnMouseMove(event);
        break;
    case QEvent::MouseButtonRelease:
        if (OnMouseUp) OnMouseUp(event);
        if (FPressed && rect().contains(event->position().toPoint()) && OnClick) OnClick();
        FPressed = false;
        break;
    default:
        break;
    }
}
