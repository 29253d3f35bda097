#pragma once
// A headless OpenGL context for the drawing tests: Mesa's software renderer through EGL on
// the surfaceless platform, with a compatibility context (GL 1.1 calls, selection mode) and
// a 640 by 480 pbuffer as its window. No display is needed.
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct TRGBA {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    bool operator==(const TRGBA&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TRGBA& c);

class TGLContext {
public:
    // Creates and makes current a context with a width by height pbuffer; Error() says why
    // when it could not.
    TGLContext(int width = 640, int height = 480);
    ~TGLContext();
    TGLContext(const TGLContext&) = delete;
    TGLContext& operator=(const TGLContext&) = delete;

    bool Ready() const { return FReady; }
    const std::string& Error() const { return FError; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // The pixel at (x, y), y counted from the bottom row as GL does, from the buffer being
    // drawn (the back buffer of a double-buffered surface).
    TRGBA Pixel(int x, int y) const;
    // How many pixels of the whole picture satisfy pred.
    template <class TPred> int CountPixels(TPred pred) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FReady = false;
    std::string FError;
    int FWidth;
    int FHeight;

    std::vector<TRGBA> ReadAll() const;
};

template <class TPred> int TGLContext::CountPixels(TPred pred) const {
    int n = 0;
    for (const TRGBA& c : ReadAll()) n += pred(c) ? 1 : 0;
    return n;
}

// Whether two colours differ by at most tolerance in each of red, green and blue.
bool NearColour(const TRGBA& a, const TRGBA& b, int tolerance = 2);

// A parallel projection of the 640 by 480 picture in which one scene unit is 320 pixels and
// the origin is the picture's middle; the model-view matrix is reset.
void UnitOrthoView();

// Base for tests that draw: a fresh context and a fresh world state per test; skipped when
// no context can be made.
class TGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<TGLContext> GL;
};
