#pragma once
// An OpenGL panel of the editor: it owns a rendering context and hands its drawing to
// handlers. It draws only when asked (Redraw), never on its own: the system's paint requests
// show the last picture drawn. Its context is made current before every handler call, so that
// textures and display lists built by a handler belong to this panel's context even when
// other panels draw in between.
//
// The context lives in a GL surface that the panel makes when it is made, where the display
// has OpenGL: a window holding a GL widget composes through GL, and a window that gets its
// first GL widget while it is shown is torn down and made anew by the toolkit (its native
// window changes under anyone who holds it, and closing it afterwards could crash). Where the
// display has no OpenGL (the offscreen platform) no surface is made and the panel says so when
// shown. The context itself is made the first time the panel is shown.
//
// The requested format (flags, pixel type, layer, colour and depth bits) is taken when the
// surface is made; the platform gives the closest it has. There is no pixel-format
// descriptor to fill and no palette: the toolkit chooses the configuration, a colour-index
// request and overlay or underlay layers are not available (RGBA in the main plane is what
// the panel gets), and the picture is drawn into the toolkit's framebuffer with its own depth
// buffer. A format changed after the surface exists is recorded and applies to no later
// drawing.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QSurfaceFormat;

// Whether this display can give an OpenGL context (probed once).
bool OpenGLAvailable();

// Pixel-format flags; member i stands for the flag with value 2 to the power i.
enum TPFDFlag : uint32_t {
    GLf_DOUBLEBUFFER,
    GLf_STEREO,
    GLf_DRAW_TO_WINDOW,
    GLf_DRAW_TO_BITMAP,
    GLf_SUPPORT_GDI,
    GLf_SUPPORT_OPENGL,
    GLf_GENERIC_FORMAT,
    GLf_NEED_PALETTE,
    GLf_NEED_SYSTEM_PALETTE,
    GLf_SWAP_EXCHANGE,
    GLf_SWAP_COPY,
};
enum TPFDPixelType : uint32_t { GLp_TYPE_RGBA, GLp_TYPE_COLORINDEX };
enum TPFDLayerType : uint32_t { GLL_MAIN_PLANE, GLL_OVERLAY_PLANE, GLL_UNDERLAY_PLANE };

// A small set of one of the enums above, stored as a bit word (bit i = member i).
template <class TMember> class TPFDSet {
public:
    constexpr TPFDSet() = default;
    constexpr TPFDSet(std::initializer_list<TMember> members) {
        for (TMember m : members) FWord |= Bit(m);
    }
    static constexpr TPFDSet FromWord(uint32_t word) {
        TPFDSet set;
        set.FWord = word;
        return set;
    }
    constexpr bool Has(TMember m) const { return (FWord & Bit(m)) != 0; }
    constexpr TPFDSet With(TMember m) const { return FromWord(FWord | Bit(m)); }
    constexpr TPFDSet Without(TMember m) const { return FromWord(FWord & ~Bit(m)); }
    constexpr uint32_t Word() const { return FWord; }
    constexpr bool operator==(const TPFDSet&) const = default;

private:
    static constexpr uint32_t Bit(TMember m) { return uint32_t{1} << static_cast<uint32_t>(m); }
    uint32_t FWord = 0;
};
using TPFDFlags = TPFDSet<TPFDFlag>;
using TPFDPixelTypes = TPFDSet<TPFDPixelType>;
using TPFDLayerTypes = TPFDSet<TPFDLayerType>;

// The pixel type and layer a set asks for: colour index wins over RGBA, and of several layers
// the last of main, overlay, underlay wins.
int PixelTypeOf(TPFDPixelTypes types);
int LayerOf(TPFDLayerTypes layers); // 0 main, 1 overlay, -1 underlay

class TGLSurface;

class TGLPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGLPanel(QWidget* parent = nullptr);
    ~TGLPanel() override;

    // Draws now, when the panel is enabled and its context exists (it is made the first time
    // the panel is shown). A panel without GLf_DOUBLEBUFFER draws without presenting.
    void Redraw();
    // Draws now even while a hold (below) lives: for a frame that itself moves the camera.
    void DrawNow();
    // While one lives, Redraw only notes that a picture is wanted, and the last one to go
    // draws it once: a command that changes several things draws the view once, after them.
    class TRedrawHold {
    public:
        explicit TRedrawHold(TGLPanel* panel);
        // Without Release (the command failed): the picture is still drawn, any error of it
        // dropped.
        ~TRedrawHold();
        TRedrawHold(const TRedrawHold&) = delete;
        TRedrawHold& operator=(const TRedrawHold&) = delete;
        // Ends the hold, drawing when it was the last and a picture is wanted.
        void Release();

    private:
        // Cleared if the panel goes first.
        QPointer<TGLPanel> FPanel;
    };
    // OnGLPrep, then OnResize, with the context current; before the context exists, the
    // first showing does both.
    void Reprepare();

    TPFDFlags GLFlags() const { return FFlags; }
    void SetGLFlags(TPFDFlags flags);
    TPFDPixelTypes GLPixelType() const { return FPixelType; }
    void SetGLPixelType(TPFDPixelTypes types);
    TPFDLayerTypes GLLayerType() const { return FLayerType; }
    void SetGLLayerType(TPFDLayerTypes layers);
    int32_t GLColorBits() const { return FColorBits; }
    void SetGLColorBits(int32_t bits) { FColorBits = bits; }
    int32_t GLDepthBits() const { return FDepthBits; }
    void SetGLDepthBits(int32_t bits) { FDepthBits = bits; }

    // Whether the context exists; how many pictures were presented; whether the format was
    // changed after the context was made.
    bool ContextReady() const { return FReady; }
    int Presented() const { return FPresented; }
    bool FormatChanged() const { return FFormatChanged; }
    // The picture last drawn, read from the panel's framebuffer.
    QImage GrabPicture();
    // The framebuffer's size in pixels, and a point of the panel in those pixels (they differ
    // from the panel's own units on a scaled screen).
    QSize PixelSize() const;
    QPoint PixelPoint(QPointF at) const;
    // Makes the panel's context current (when it exists), for work outside the handlers.
    void makeCurrent();

    // Handlers; each runs with the panel's context current.
    std::function<void()> OnGLInit; // once, right after the context is made
    std::function<void()> OnGLPrep; // after OnGLInit and on every Reprepare
    std::function<void()> OnGLDraw; // every Redraw
    std::function<void()> OnResize; // after OnGLPrep and on every size change
    // Input, as the panel receives it.
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QWheelEvent*)> OnWheel;
    std::function<void(QKeyEvent*)> OnKeyDown;
    std::function<void(QKeyEvent*)> OnKeyUp;
    std::function<void()> OnClick;
    std::function<void()> OnEnter;

protected:
    void showEvent(QShowEvent* event) override;
    // Makes the GL surface (once), or the note that the display has no OpenGL.
    void CreateSurface();
    // Input that reaches the panel itself (not its surface) goes the same way.
    void mousePressEvent(QMouseEvent* event) override { SurfaceMouse(event); }
    void mouseMoveEvent(QMouseEvent* event) override { SurfaceMouse(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { SurfaceMouse(event); }
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class TGLSurface;
    // Called by the surface.
    void SurfaceReady();
    void SurfaceResized();
    void SurfaceMouse(QMouseEvent* event);

private:
    // The format request made from the properties; it is taken when the context is made.
    void RequestFormat();
    QSurfaceFormat RequestedFormat() const;
    void Call(const std::function<void()>& handler);
    // Runs handler inside the toolkit's own event: an error ends in the log.
    void CallGuarded(const std::function<void()>& handler);

    TGLSurface* FSurface = nullptr;
    QLabel* FNoOpenGL = nullptr; // shown instead of the surface where the display has no OpenGL
    TPFDFlags FFlags{GLf_DOUBLEBUFFER, GLf_DRAW_TO_WINDOW, GLf_SUPPORT_OPENGL};
    TPFDPixelTypes FPixelType{GLp_TYPE_RGBA};
    TPFDLayerTypes FLayerType{GLL_MAIN_PLANE};
    int32_t FColorBits = 24;
    int32_t FDepthBits = 32;
    bool FReady = false;
    bool FFormatChanged = false;
    bool FPressed = false;
    int FPresented = 0;
    int FRedrawHolds = 0;
    bool FRedrawWanted = false;
};
