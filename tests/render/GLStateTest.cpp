// The browser draws through TGLState, OpenGL 1.1 done on the processor. Each case here does
// the same calls to Mesa's OpenGL and to TGLState and compares what comes out: matrices,
// lit colours and selection hits. What matches here matches what the desktop player shows
// and picks.
#include "render/GLState.h"
#include "tests/support/GLContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

class GLStateTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Context.Ready()) GTEST_SKIP() << "no GL context: " << Context.Error();
        glViewport(0, 0, Context.Width(), Context.Height());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
    }
    TGLContext Context{64, 64};
};

// One sequence of matrix calls, given to both.
struct TMatrixCase {
    const char* Name;
    std::function<void(TGLState&)> Ours;
    std::function<void()> Theirs;
};

TEST_F(GLStateTest, MatricesMatchOpenGL) {
    const GLint viewport[4] = {0, 0, 64, 64};
    const std::vector<TMatrixCase> cases = {
        {"rotations and a translation, as the camera applies them",
         [](TGLState& s) {
             s.Rotate(-12.5f, 0, 0, 1), s.Rotate(30, 1, 0, 0), s.Rotate(-200, 0, 1, 0);
             s.Translate(-3, 1.5f, 7);
         },
         [] {
             glRotatef(-12.5f, 0, 0, 1), glRotatef(30, 1, 0, 0), glRotatef(-200, 0, 1, 0);
             glTranslatef(-3, 1.5f, 7);
         }},
        {"a rotation about a slanted axis and a scale",
         [](TGLState& s) { s.Rotate(47, 1, 2, -3), s.Scale(2, 0.5f, -1); },
         [] { glRotatef(47, 1, 2, -3), glScalef(2, 0.5f, -1); }},
        {"the interface's projection", [](TGLState& s) { s.Ortho(0, 640, 0, 480, 0, 100); },
         [] { glOrtho(0, 640, 0, 480, 0, 100); }},
        {"the scene's projection", [](TGLState& s) { s.Perspective(45, 4.0 / 3.0, 0.1, 100); },
         [] { gluPerspective(45, 4.0 / 3.0, 0.1, 100); }},
        {"a pick region and the projection",
         [&](TGLState& s) { s.PickMatrix(20, 41, 5, 5, viewport), s.Perspective(45, 1, 1, 100); },
         [&] {
             GLint vp[4] = {0, 0, 64, 64};
             gluPickMatrix(20, 41, 5, 5, vp);
             gluPerspective(45, 1, 1, 100);
         }},
        {"a pushed matrix popped again",
         [](TGLState& s) { s.Translate(1, 2, 3), s.PushMatrix(), s.Scale(9, 9, 9), s.PopMatrix(); },
         [] { glTranslatef(1, 2, 3), glPushMatrix(), glScalef(9, 9, 9), glPopMatrix(); }},
    };
    for (const TMatrixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLState ours;
        glLoadIdentity();
        c.Ours(ours);
        c.Theirs();
        std::array<float, 16> theirs{};
        glGetFloatv(GL_MODELVIEW_MATRIX, theirs.data());
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours.ModelView()[i], theirs[i], 1e-4f) << i;
    }
}

// A triangle covering the middle of the picture, all corners with one normal: the middle pixel
// shows OpenGL's lit colour, to compare with what TGLState gives the corners. Each case sets
// both sides alike through the helpers.
struct TLightCase {
    const char* Name;
    std::function<void(TGLState&)> Set;
};

void LightBoth(TGLState& s, GLenum pname, std::array<float, 4> v) {
    s.Light(pname, v.data());
    glLightfv(GL_LIGHT0, pname, v.data());
}
void MaterialBoth(TGLState& s, GLenum pname, std::array<float, 4> v) {
    s.Material(pname, v.data());
    glMaterialfv(GL_FRONT_AND_BACK, pname, v.data());
}

TEST_F(GLStateTest, LitColoursMatchOpenGL) {
    const std::vector<TLightCase> cases = {
        {"the default light and material", [](TGLState&) {}},
        {"a directional light from the side with coloured material",
         [](TGLState& s) {
             LightBoth(s, GL_POSITION, {1, 0, 1, 0});
             MaterialBoth(s, GL_DIFFUSE, {0.9f, 0.4f, 0.1f, 1});
             MaterialBoth(s, GL_AMBIENT, {0.5f, 0.5f, 0.9f, 1});
         }},
        {"a point light near the face, with ambient light, specular and emission",
         [](TGLState& s) {
             LightBoth(s, GL_POSITION, {0.2f, 0.3f, 0.5f, 1});
             LightBoth(s, GL_AMBIENT, {0.2f, 0.1f, 0.0f, 1});
             MaterialBoth(s, GL_SPECULAR, {0.6f, 0.6f, 0.6f, 1});
             MaterialBoth(s, GL_EMISSION, {0.0f, 0.1f, 0.2f, 1});
             MaterialBoth(s, GL_SHININESS, {12, 0, 0, 0});
         }},
        {"colour material takes the colour as the diffuse material",
         [](TGLState& s) {
             s.ColourMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
             glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
             s.SetEnabled(GL_COLOR_MATERIAL, true);
             glEnable(GL_COLOR_MATERIAL);
             s.Colour(0.2f, 0.8f, 0.3f, 1);
             glColor4f(0.2f, 0.8f, 0.3f, 1);
         }},
        {"a light placed under a rotated modelview keeps its eye position",
         [](TGLState& s) {
             s.Rotate(70, 0, 1, 0);
             glRotatef(70, 0, 1, 0);
             LightBoth(s, GL_POSITION, {0, 0, 1, 0});
             s.LoadIdentity();
             glLoadIdentity();
         }},
    };
    for (const TLightCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh light and material state each time: OpenGL's defaults. (Colour material goes
        // off first: while on, it would keep the diffuse material at the current colour.)
        glDisable(GL_COLOR_MATERIAL);
        const std::array<float, 4> zero{0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, std::array<float, 4>{0, 0, 1, 0}.data());
        glLightfv(GL_LIGHT0, GL_AMBIENT, zero.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, std::array<float, 4>{0.2f, 0.2f, 0.2f, 1}.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, std::array<float, 4>{0.8f, 0.8f, 0.8f, 1}.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero.data());
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);

        TGLState ours;
        ours.SetEnabled(GL_LIGHTING, true);
        ours.SetEnabled(GL_LIGHT0, true);
        c.Set(ours);

        glClear(GL_COLOR_BUFFER_BIT);
        const float normal[3] = {0.3f, 0.2f, 0.93f};
        glBegin(GL_TRIANGLES);
        glNormal3fv(normal);
        glVertex3f(-1, -1, 0), glVertex3f(3, -1, 0), glVertex3f(-1, 3, 0);
        glEnd();
        glFinish();
        const TRGBA theirs = Context.Pixel(32, 32);

        ours.Normal(normal[0], normal[1], normal[2]);
        ours.Begin(GL_TRIANGLES);
        ours.Vertex(-1, -1, 0), ours.Vertex(3, -1, 0), ours.Vertex(-1, 3, 0);
        ours.End();
        ASSERT_EQ(ours.Pending().size(), 1u);
        // A positional light lights the corners differently: the middle pixel lies half way
        // to the first corner and a quarter to each other one.
        const std::vector<TGLVertex>& v = ours.Pending()[0].Vertices;
        auto mid = [&](int k) {
            return 255.0f * (0.5f * v[0].Colour[k] + 0.25f * v[1].Colour[k] + 0.25f * v[2].Colour[k]);
        };
        EXPECT_NEAR(mid(0), theirs.R, 2.0f);
        EXPECT_NEAR(mid(1), theirs.G, 2.0f);
        EXPECT_NEAR(mid(2), theirs.B, 2.0f);
        glDisable(GL_LIGHTING);
    }
}

// Named quads at different depths, some outside the pick region; a hit record per name that
// the region touches, with the depth range OpenGL gives.
TEST_F(GLStateTest, SelectionHitsMatchOpenGL) {
    struct TQuad {
        GLuint Name;
        float X, Y, Z, Size;
    };
    const std::vector<TQuad> quads = {
        {7, 0, 0, -5, 1},     // in the middle, near
        {8, 0, 0, -9, 3},     // behind it, larger
        {9, 4, 4, -5, 0.5f},  // off to the side: no hit
        {10, -2, 0, -20, 8},  // far and slanted across the middle
        {11, 0, 0, -200, 1},  // beyond the far plane: no hit
    };
    const GLint viewport[4] = {0, 0, 64, 64};
    auto drawAll = [&](const std::function<void(GLuint)>& load,
                       const std::function<void(const TQuad&)>& quad) {
        for (const TQuad& q : quads) {
            load(q.Name);
            quad(q);
        }
    };

    std::vector<GLuint> theirsBuffer(64), oursBuffer(64);
    glSelectBuffer(static_cast<GLsizei>(theirsBuffer.size()), theirsBuffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint vp[4] = {0, 0, 64, 64};
    gluPickMatrix(32, 32, 4, 4, vp);
    gluPerspective(45, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    drawAll([](GLuint n) { glLoadName(n); },
            [](const TQuad& q) {
                glBegin(GL_QUADS);
                glVertex3f(q.X - q.Size, q.Y - q.Size, q.Z);
                glVertex3f(q.X + q.Size, q.Y - q.Size, q.Z - q.Size);
                glVertex3f(q.X + q.Size, q.Y + q.Size, q.Z - q.Size);
                glVertex3f(q.X - q.Size, q.Y + q.Size, q.Z);
                glEnd();
            });
    const GLint theirHits = glRenderMode(GL_RENDER);

    TGLState ours;
    ours.SelectBuffer(static_cast<int32_t>(oursBuffer.size()), oursBuffer.data());
    ours.RenderMode(GL_SELECT);
    ours.InitNames();
    ours.PushName(0);
    ours.MatrixMode(GL_PROJECTION);
    ours.PickMatrix(32, 32, 4, 4, viewport);
    ours.Perspective(45, 1, 1, 100);
    ours.MatrixMode(GL_MODELVIEW);
    drawAll([&](GLuint n) { ours.LoadName(n); },
            [&](const TQuad& q) {
                ours.Begin(GL_QUADS);
                ours.Vertex(q.X - q.Size, q.Y - q.Size, q.Z);
                ours.Vertex(q.X + q.Size, q.Y - q.Size, q.Z - q.Size);
                ours.Vertex(q.X + q.Size, q.Y + q.Size, q.Z - q.Size);
                ours.Vertex(q.X - q.Size, q.Y + q.Size, q.Z);
                ours.End();
            });
    const int32_t ourHits = ours.RenderMode(GL_RENDER);

    ASSERT_EQ(ourHits, theirHits);
    ASSERT_EQ(theirHits, 3);
    for (int i = 0; i < theirHits; ++i) {
        const GLuint* t = &theirsBuffer[static_cast<size_t>(i) * 4];
        const GLuint* o = &oursBuffer[static_cast<size_t>(i) * 4];
        SCOPED_TRACE(testing::Message() << "hit " << i << ", name " << t[3]);
        EXPECT_EQ(o[0], t[0]);
        EXPECT_EQ(o[3], t[3]);
        // Depths agree to a millionth of the range.
        EXPECT_NEAR(static_cast<double>(o[1]), static_cast<double>(t[1]), 4300.0);
        EXPECT_NEAR(static_cast<double>(o[2]), static_cast<double>(t[2]), 4300.0);
    }
}

// A buffer too small for the hits: both report the overflow as -1.
TEST_F(GLStateTest, SelectionOverflowIsMinusOne) {
    std::vector<GLuint> buffer(5);
    TGLState ours;
    ours.SelectBuffer(static_cast<int32_t>(buffer.size()), buffer.data());
    ours.RenderMode(GL_SELECT);
    ours.InitNames();
    ours.PushName(0);
    for (GLuint name : {1u, 2u}) {
        ours.LoadName(name);
        ours.Begin(GL_TRIANGLES);
        ours.Vertex(-0.5f, -0.5f, 0), ours.Vertex(0.5f, -0.5f, 0), ours.Vertex(0, 0.5f, 0);
        ours.End();
    }
    EXPECT_EQ(ours.RenderMode(GL_RENDER), -1);
    EXPECT_EQ(buffer[3], 1u) << "the record that fitted is kept";
}

// Primitive kinds become the triangles and lines they stand for.
TEST(GLStatePrimitives, KindsBecomeTrianglesAndLines) {
    struct TCase {
        GLenum Kind;
        int Corners;
        bool Lines;
        size_t Vertices;
    };
    const TCase cases[] = {
        {GL_TRIANGLES, 7, false, 6},      {GL_TRIANGLE_FAN, 5, false, 9},
        {GL_TRIANGLE_STRIP, 5, false, 9}, {GL_QUADS, 9, false, 12},
        {GL_LINES, 5, true, 4},           {GL_LINE_LOOP, 4, true, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        TGLState s;
        s.Begin(c.Kind);
        for (int i = 0; i < c.Corners; ++i) s.Vertex(static_cast<float>(i), 0, 0);
        s.End();
        ASSERT_EQ(s.Pending().size(), 1u);
        EXPECT_EQ(s.Pending()[0].Lines, c.Lines);
        EXPECT_EQ(s.Pending()[0].Vertices.size(), c.Vertices);
    }
}

// Geometry waits in one batch until the texture changes; texturing off ignores the binding.
TEST(GLStatePrimitives, BatchesSplitOnTextureChanges) {
    TGLState s;
    auto triangle = [&] {
        s.Begin(GL_TRIANGLES);
        s.Vertex(0, 0, 0), s.Vertex(1, 0, 0), s.Vertex(0, 1, 0);
        s.End();
    };
    s.BindTexture(3);
    triangle();
    s.BindTexture(4);
    triangle(); // texturing is off: still the first batch
    s.SetEnabled(GL_TEXTURE_2D, true);
    triangle();
    triangle();
    s.BindTexture(5);
    triangle();
    ASSERT_EQ(s.Pending().size(), 3u);
    EXPECT_EQ(s.Pending()[0].Vertices.size(), 6u);
    EXPECT_FALSE(s.Pending()[0].Textured);
    EXPECT_EQ(s.Pending()[1].Texture, 4u);
    EXPECT_EQ(s.Pending()[1].Vertices.size(), 6u);
    EXPECT_EQ(s.Pending()[2].Texture, 5u);
}

} // namespace
