/*
 * Checks clsMatrix rotation, translation and in-place multiplication against vectors worked out by
 * hand, and TriangleNormal against known triangles. The values are laid out with the translation
 * at elements 12 to 14 and the bottom row at elements 3, 7, 11 and 15.
 */
#include "engine/glmath.h"
#include "engine/matrix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr float HalfPi = std::numbers::pi_v<float> / 2;
// An absolute tolerance, which is enough for the unit-sized results used here.
constexpr float Tolerance = 1e-6f;

void ExpectVector(const float* actual, std::array<float, 3> expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], Tolerance) << "component " << i;
}

// The angles are in radians, one per axis.
struct TRotationCase {
    const char* Name;
    float Ax, Ay, Az;
    std::array<float, 3> In;
    std::array<float, 3> Out;
};

// Right-handed turns by a quarter about each axis, and one composite: the x turn is applied
// first, then y, then z.
const TRotationCase RotationCases[] = {
    {"none", 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
    {"x quarter turns y into z", HalfPi, 0, 0, {0, 1, 0}, {0, 0, 1}},
    {"y quarter turns z into x", 0, HalfPi, 0, {0, 0, 1}, {1, 0, 0}},
    {"y quarter turns x into -z", 0, HalfPi, 0, {1, 0, 0}, {0, 0, -1}},
    {"z quarter turns x into y", 0, 0, HalfPi, {1, 0, 0}, {0, 1, 0}},
    {"x then z", HalfPi, 0, HalfPi, {0, 1, 0}, {0, 0, 1}},
    {"y then z", 0, HalfPi, HalfPi, {0, 0, 1}, {0, 1, 0}},
};

} // namespace

TEST(MatrixTest, RotationTurnsVectorsAndInverseTurnsThemBack) {
    for (const TRotationCase& c : RotationCases) {
        SCOPED_TRACE(c.Name);
        clsMatrix m;
        // Each case applies the inverse to the already rotated result, so it must bring back the
        // input.
        m.SetRotationRadians(c.Ax, c.Ay, c.Az);
        float v[3] = {c.In[0], c.In[1], c.In[2]};
        m.RotateVector(v);
        ExpectVector(v, c.Out);
        m.InverseRotateVector(v);
        ExpectVector(v, c.In);
    }
}

// Zeroing the rotation after a real one must rebuild the 3 by 3 part as an exact identity and keep
// the translation. EXPECT_EQ treats -0 as equal to 0, so the sign of element 2 is checked
// separately.
TEST(MatrixTest, ZeroRotationKeepsTranslationAndLeavesNoNegativeZero) {
    clsMatrix m;
    m.SetTranslation(4, 5, 6);
    m.SetRotationRadians(0.3f, -1.2f, 2.0f);
    m.SetRotationRadians(0, 0, 0);
    const clsMatrix::TValues& v = m.Values();
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], expected[i]) << "element " << i;
    EXPECT_FALSE(std::signbit(v[2]));
}

TEST(MatrixTest, TranslationMovesAndMovesBack) {
    clsMatrix m;
    m.SetTranslation(1, -2, 0.5f);
    float v[3] = {10, 20, 30};
    m.TranslateVector(v);
    ExpectVector(v, {11, 18, 30.5f});
    m.InverseTranslateVector(v);
    ExpectVector(v, {10, 20, 30});
}

// The product applies the right-hand matrix first: (A B) p = A (B p).
TEST(MatrixTest, MultiplyComposesAffineTransforms) {
    clsMatrix a;
    a.SetRotationRadians(HalfPi, 0, 0);
    a.SetTranslation(1, 2, 3);
    clsMatrix b;
    b.SetRotationRadians(0, 0, HalfPi);
    b.SetTranslation(-1, 0, 5);

    const float p[3] = {1, 1, 1};
    // Rotates and then translates, which is the affine map a matrix stands for.
    auto transform = [](const clsMatrix& m, std::array<float, 3> v) {
        m.RotateVector(v.data());
        m.TranslateVector(v.data());
        return v;
    };
    // Applies b to the point first and then a, the order that the product a b must reproduce.
    const std::array<float, 3> expected = transform(a, transform(b, {p[0], p[1], p[2]}));
    a.Multiply(b);
    const std::array<float, 3> actual = transform(a, {p[0], p[1], p[2]});
    ExpectVector(actual.data(), expected);
}

TEST(MatrixTest, MultiplyResetsTheBottomRow) {
    clsMatrix a;
    // The bottom row is set to junk: 7 in elements 3, 7 and 11, and 3 in element 15.
    const float junk[16] = {1, 9, 0, 7, 0, 1, 0, 7, 0, 0, 1, 7, 0, 0, 0, 3};
    a.Set(junk);
    a.Multiply(clsMatrix());
    const clsMatrix::TValues& v = a.Values();
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[7], 0.0f);
    EXPECT_EQ(v[11], 0.0f);
    EXPECT_EQ(v[15], 1.0f);
    EXPECT_EQ(v[1], 9.0f) << "the 3 by 3 part times identity stays";
}

struct TNormalCase {
    const char* Name;
    TVector3f P, Q, R;
    TVector3f Normal;
};

// Each expected normal equals the cross product (R - P) x (Q - P), scaled to unit length. For
// example, (0, 0, 100) x (100, 0, 0) = (0, 10000, 0) gives (0, 1, 0).
const TNormalCase NormalCases[] = {
    // Counter-clockwise seen from +z faces -z: the scene's front faces are clockwise.
    {"counter-clockwise in xy", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {"clockwise in xy", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {"large triangle is still unit", {0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {0, 1, 0}},
    {"tilted", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0.70710678f, -0.70710678f}},
    {"collinear gives zero", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
    {"one point gives zero", {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}},
};

// Collinear and single-point triangles must come out as the zero vector, with no NaN from scaling
// a zero length.
TEST(GlmathTest, TriangleNormal) {
    for (const TNormalCase& c : NormalCases) {
        SCOPED_TRACE(c.Name);
        const TVector3f n = TriangleNormal(c.P, c.Q, c.R);
        ExpectVector(n.data(), c.Normal);
        for (float v : n) EXPECT_FALSE(std::isnan(v));
    }
}
