/*
 * Creates a headless desktop GL context through EGL in a fixed order: extension lookup, platform
 * display, config, API binding, pbuffer surface, context, making it current. The constructor stops
 * at the first step that fails, records why in FError and leaves FReady false. TImpl keeps the EGL
 * handles out of the header, and the destructor releases only the handles that were obtained.
 * Pixel and ReadAll read from whatever context is current, so they assume the constructor
 * succeeded on the calling thread. TGLTest builds one context per test and skips the test when the
 * context is not ready.
 */
#include "tests/support/GLContext.h"

#include "engine/vengine.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <cstdlib>
#include <ostream>
#include <vector>

// The int() casts are needed because uint8_t would stream as a character; gtest uses this operator
// to print colours when an equality check fails.
std::ostream& operator<<(std::ostream& out, const TRGBA& c) {
    return out << "rgba(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ", " << int(c.A)
               << ")";
}

// Each handle starts at its EGL "none" value, which is how the destructor tells what was created
// before a failure.
struct TGLContext::TImpl {
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLSurface Surface = EGL_NO_SURFACE;
    EGLContext Context = EGL_NO_CONTEXT;
};

TGLContext::TGLContext(int width, int height)
    : FImpl(std::make_unique<TImpl>()), FWidth(width), FHeight(height) {
    // The surfaceless platform is only reachable through this extension entry point, which has to
    // be looked up at run time; a null result means the EGL library does not offer it.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        FError = "EGL has no eglGetPlatformDisplayEXT";
        return;
    }
    FImpl->Display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Display is put back to EGL_NO_DISPLAY here because the destructor keys on it: the destructor
    // then skips eglTerminate for a display that never initialised.
    if (FImpl->Display == EGL_NO_DISPLAY || !eglInitialize(FImpl->Display, nullptr, nullptr)) {
        FError = "no surfaceless EGL display";
        FImpl->Display = EGL_NO_DISPLAY;
        return;
    }
    // The player asks for 16 depth bits and a stencil bit; the drawing tests want the same.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_STENCIL_SIZE,
                                       1,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_NONE};
    // Only one config is asked for. The count < 1 test covers a call that succeeds but matches
    // nothing.
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(FImpl->Display, configAttributes, &config, 1, &count) || count < 1) {
        FError = "no EGL config for desktop GL with a pbuffer";
        return;
    }
    // The API has to be bound before eglCreateContext, because the context is made for whichever
    // API is bound at that moment.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        FError = "EGL cannot bind desktop GL";
        return;
    }
    // The same width and height are kept in FWidth and FHeight, which ReadAll uses as the size of
    // the whole picture.
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    FImpl->Surface = eglCreatePbufferSurface(FImpl->Display, config, surfaceAttributes);
    if (FImpl->Surface == EGL_NO_SURFACE) {
        FError = "no pbuffer surface";
        return;
    }
    // No version asked for: Mesa then gives a compatibility context, which keeps the GL 1.1
    // calls and selection mode.
    FImpl->Context = eglCreateContext(FImpl->Display, config, EGL_NO_CONTEXT, nullptr);
    if (FImpl->Context == EGL_NO_CONTEXT) {
        FError = "no GL context";
        return;
    }
    if (!eglMakeCurrent(FImpl->Display, FImpl->Surface, FImpl->Surface, FImpl->Context)) {
        FError = "the context cannot be made current";
        return;
    }
    glViewport(0, 0, width, height);
    FReady = true;
}

// If the display never initialised, nothing else exists either. Otherwise the context is detached
// first, then the context and surface are destroyed, and the display is terminated last.
TGLContext::~TGLContext() {
    if (FImpl->Display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(FImpl->Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (FImpl->Context != EGL_NO_CONTEXT) eglDestroyContext(FImpl->Display, FImpl->Context);
    if (FImpl->Surface != EGL_NO_SURFACE) eglDestroySurface(FImpl->Display, FImpl->Surface);
    eglTerminate(FImpl->Display);
}

// A pack alignment of 1 keeps the output tightly packed; with GL_RGBA and unsigned bytes each
// pixel fills exactly the four bytes of p.
TRGBA TGLContext::Pixel(int x, int y) const {
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// The product is taken in size_t so that width times height cannot overflow int. glReadPixels
// writes rows bottom first straight into the vector, which relies on TRGBA being four consecutive
// bytes in R, G, B, A order.
std::vector<TRGBA> TGLContext::ReadAll() const {
    std::vector<TRGBA> pixels(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FWidth, FHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Alpha is ignored. The bytes are promoted to int before subtracting, so 3 minus 250 gives -247
// rather than wrapping. For example, (100, 100, 100) and (102, 99, 100) count as near with the
// default tolerance of 2.
bool NearColour(const TRGBA& a, const TRGBA& b, int tolerance) {
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
           std::abs(a.B - b.B) <= tolerance;
}

// Both axes give 320 pixels per unit: x runs from -1 to 1 across 640 pixels, and y from -0.75 to
// 0.75 across 480 pixels. Depth is clipped to between -10 and 10.
void UnitOrthoView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -0.75, 0.75, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// World state is reset before the context is made. GTEST_SKIP ends SetUp, and the test body then
// does not run.
void TGLTest::SetUp() {
    ResetWorldState();
    GL = std::make_unique<TGLContext>();
    if (!GL->Ready()) GTEST_SKIP() << "no headless GL context: " << GL->Error();
}

// World state is cleared while the context still exists, and the context is released last.
void TGLTest::TearDown() {
    ResetWorldState();
    GL.reset();
}
