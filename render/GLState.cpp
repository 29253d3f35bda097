/*
 * Carries out a fixed-function pipeline in software. Matrix calls update two stacks of
 * column-major matrices. Each Vertex between Begin and End is transformed to eye and clip space,
 * then either lit or given the current colour, and stored in Corners. End turns the corners into
 * an index order of triangles or line pairs. That order either goes to selection, which clips each
 * primitive and widens a depth range, or is appended to the pending batches. Name-stack calls and
 * RenderMode write that depth range into the caller's select buffer as hit records.
 */
#include "render/GLState.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr TMat4 Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// OpenGL 1.1 guarantees 32 modelview and 2 projection entries; the kit stays well inside.
constexpr size_t StackDepth = 32;

// Returns a times b in column-major layout. Element (row, c) sits at c*4+row and sums a's row
// against b's column, so the result applies b first and then a to a column vector.
TMat4 Multiply(const TMat4& a, const TMat4& b) {
    TMat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    return r;
}

// Multiplies by a column vector. m[12..14] is the translation column, so a point with w 1 picks it
// up and a direction with w 0 does not.
TVec4 Transform(const TMat4& m, const TVec4& v) {
    TVec4 r{};
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    return r;
}

float Dot3(const TVec4& a, const TVec4& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Scales only x, y and z to unit length and leaves w untouched. A zero vector comes back unchanged
// rather than dividing by zero.
TVec4 Unit3(TVec4 v) {
    const float len = std::sqrt(Dot3(v, v));
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= len;
    return v;
}

float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Window depth as selection reports it: [0, 1] scaled to the full unsigned range.
uint32_t DepthWord(float z) {
    // Example: z of 0.5 gives 0.5 times 4294967295, which truncates to 2147483647. Because z is
    // clamped first, values outside [0, 1] saturate at 0 or the maximum. The double keeps
    // precision that a float lacks at this size.
    return static_cast<uint32_t>(static_cast<double>(Clamp01(z)) * 4294967295.0);
}

} // namespace

// Each stack starts with one identity matrix, and every accessor reads back(), so each stack must
// keep at least one entry.
TGLState::TGLState()
    : Mode(GL_MODELVIEW), ModelViewStack{Identity}, ProjectionStack{Identity},
      ColourMaterialMode(GL_AMBIENT_AND_DIFFUSE) {}

TMat4& TGLState::Top() {
    // Any mode other than GL_PROJECTION selects the modelview stack.
    return Mode == GL_PROJECTION ? ProjectionStack.back() : ModelViewStack.back();
}

void TGLState::MatrixMode(uint32_t mode) {
    // Unknown modes are ignored and the previous mode stays current.
    if (mode == GL_MODELVIEW || mode == GL_PROJECTION) Mode = mode;
}

void TGLState::LoadIdentity() {
    LoadMatrix(Identity);
}

void TGLState::LoadMatrix(const TMat4& m) {
    // Replacing either matrix marks the cached normal matrix stale, because MatricesChanged does
    // not look at the mode.
    Top() = m;
    MatricesChanged();
}

void TGLState::MultMatrix(const TMat4& m) {
    // Post-multiplies (top = top times m), so m acts on vertices before the existing transform.
    Top() = Multiply(Top(), m);
    MatricesChanged();
}

void TGLState::PushMatrix() {
    std::vector<TMat4>& stack = Mode == GL_PROJECTION ? ProjectionStack : ModelViewStack;
    // At 32 entries a push is silently dropped. No MatricesChanged call is needed because the top
    // value is unchanged.
    if (stack.size() < StackDepth) stack.push_back(stack.back());
}

void TGLState::PopMatrix() {
    std::vector<TMat4>& stack = Mode == GL_PROJECTION ? ProjectionStack : ModelViewStack;
    // Popping the last entry is refused, which keeps back() valid for Top, ModelView and
    // Projection.
    if (stack.size() > 1) stack.pop_back();
    MatricesChanged();
}

void TGLState::Translate(float x, float y, float z) {
    TMat4 m = Identity;
    m[12] = x, m[13] = y, m[14] = z;
    MultMatrix(m);
}

void TGLState::Rotate(float degrees, float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    // A zero axis leaves the matrix unchanged rather than dividing by zero.
    if (len == 0.0f) return;
    x /= len, y /= len, z /= len;
    const double a = degrees * Pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float t = 1.0f - c;
    // The axis-angle rotation matrix, written column by column. Example: 90 degrees about z gives
    // c 0 and s 1, so the first column is (0, 1, 0) and x maps onto y.
    MultMatrix({x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0,
                x * y * t - z * s, y * y * t + c, y * z * t + x * s, 0,
                x * z * t + y * s, y * z * t - x * s, z * z * t + c, 0,
                0, 0, 0, 1});
}

void TGLState::Scale(float x, float y, float z) {
    TMat4 m = Identity;
    m[0] = x, m[5] = y, m[10] = z;
    MultMatrix(m);
}

void TGLState::Ortho(double l, double r, double b, double t, double n, double f) {
    // A degenerate box would divide by zero, so it leaves the matrix unchanged.
    if (l == r || b == t || n == f) return;
    TMat4 m = Identity;
    // Example: l 0 and r 640 give scale 2/640 and offset -1, mapping x 0 to -1 and x 640 to 1.
    m[0] = static_cast<float>(2.0 / (r - l));
    m[5] = static_cast<float>(2.0 / (t - b));
    m[10] = static_cast<float>(-2.0 / (f - n));
    m[12] = static_cast<float>(-(r + l) / (r - l));
    m[13] = static_cast<float>(-(t + b) / (t - b));
    m[14] = static_cast<float>(-(f + n) / (f - n));
    MultMatrix(m);
}

void TGLState::Perspective(double fovy, double aspect, double n, double f) {
    // Half the vertical field of view, in radians: fovy degrees times pi over 360.
    const double half = fovy * Pi / 360.0;
    const double sine = std::sin(half);
    // A zero near-far span, zero aspect, or a half-angle whose sine is zero would divide by zero,
    // so the call does nothing.
    if (n == f || sine == 0.0 || aspect == 0.0) return;
    const double cot = std::cos(half) / sine;
    // Starts from all zeros, not identity. m[11] = -1 copies -z into w and m[15] stays 0, which
    // produces the perspective divide.
    TMat4 m{};
    m[0] = static_cast<float>(cot / aspect);
    m[5] = static_cast<float>(cot);
    m[10] = static_cast<float>(-(f + n) / (f - n));
    m[11] = -1.0f;
    // Example: n 1 and f 3 give m[10] -2 and m[14] -3. Eye z -1 maps to clip z -1 with w 1, and
    // eye z -3 maps to clip z 3 with w 3, so NDC runs from -1 to 1.
    m[14] = static_cast<float>(-2.0 * n * f / (f - n));
    MultMatrix(m);
}

void TGLState::PickMatrix(double x, double y, double w, double h, const int32_t viewport[4]) {
    // A non-positive pick region is ignored.
    if (w <= 0.0 || h <= 0.0) return;
    // Translates, then scales, so the w by h box centred at window (x, y) fills clip space.
    // Example: viewport 0,0,100,100 with x 50, y 50, w 10, h 10 gives translation 0 and scale 10,
    // a tenfold zoom on the centre.
    Translate(static_cast<float>((viewport[2] - 2.0 * (x - viewport[0])) / w),
              static_cast<float>((viewport[3] - 2.0 * (y - viewport[1])) / h), 0.0f);
    Scale(static_cast<float>(viewport[2] / w), static_cast<float>(viewport[3] / h), 1.0f);
}

void TGLState::Colour(float r, float g, float b, float a) {
    Current = {r, g, b, a};
    // While colour material is on, the tracked material follows the colour and keeps it after.
    if (ColourMaterialOn) {
        // GL_AMBIENT_AND_DIFFUSE passes both of the first two tests, so it sets both material
        // colours.
        if (ColourMaterialMode == GL_DIFFUSE || ColourMaterialMode == GL_AMBIENT_AND_DIFFUSE)
            MatDiffuse = Current;
        if (ColourMaterialMode == GL_AMBIENT || ColourMaterialMode == GL_AMBIENT_AND_DIFFUSE)
            MatAmbient = Current;
        if (ColourMaterialMode == GL_SPECULAR) MatSpecular = Current;
        if (ColourMaterialMode == GL_EMISSION) MatEmission = Current;
    }
}

bool TGLState::Handles(uint32_t cap) {
    // GL_NORMALIZE and GL_ALPHA_TEST are claimed here, but SetEnabled and IsEnabled keep no flag
    // for them: enabling does nothing and IsEnabled reports false.
    return cap == GL_LIGHTING || cap == GL_LIGHT0 || cap == GL_COLOR_MATERIAL ||
           cap == GL_TEXTURE_2D || cap == GL_CULL_FACE || cap == GL_NORMALIZE ||
           cap == GL_ALPHA_TEST;
}

void TGLState::SetEnabled(uint32_t cap, bool on) {
    switch (cap) {
    case GL_LIGHTING: Lighting = on; break;
    case GL_LIGHT0: Light0 = on; break;
    case GL_TEXTURE_2D: Texturing = on; break;
    case GL_CULL_FACE: CullFace = on; break;
    case GL_COLOR_MATERIAL:
        ColourMaterialOn = on;
        // Turning colour material on copies the current colour into the tracked material at once,
        // just as a Colour call would.
        if (on) Colour(Current[0], Current[1], Current[2], Current[3]);
        break;
    default: break;
    }
}

bool TGLState::IsEnabled(uint32_t cap) const {
    switch (cap) {
    case GL_LIGHTING: return Lighting;
    case GL_LIGHT0: return Light0;
    case GL_TEXTURE_2D: return Texturing;
    case GL_CULL_FACE: return CullFace;
    case GL_COLOR_MATERIAL: return ColourMaterialOn;
    default: return false;
    }
}

void TGLState::Light(uint32_t pname, const float* v) {
    // v must hold four floats, even for a parameter with three components.
    const TVec4 value{v[0], v[1], v[2], v[3]};
    // A position with w 0 stays a direction after the transform, because the translation column is
    // multiplied by w. Lit then uses it unchanged as the direction to the light.
    switch (pname) {
    // The position is kept in eye coordinates, as the modelview matrix stands now.
    case GL_POSITION: LightPosition = Transform(ModelView(), value); break;
    case GL_AMBIENT: LightAmbient = value; break;
    case GL_DIFFUSE: LightDiffuse = value; break;
    case GL_SPECULAR: LightSpecular = value; break;
    default: break;
    }
}

void TGLState::Material(uint32_t pname, const float* v) {
    if (pname == GL_SHININESS) {
        // Only v[0] is read, clamped to [0, 128].
        MatShininess = std::min(128.0f, std::max(0.0f, v[0]));
        return;
    }
    const TVec4 value{v[0], v[1], v[2], v[3]};
    switch (pname) {
    case GL_AMBIENT: MatAmbient = value; break;
    case GL_DIFFUSE: MatDiffuse = value; break;
    case GL_SPECULAR: MatSpecular = value; break;
    case GL_EMISSION: MatEmission = value; break;
    // Sets both colours at once. Colour material can later overwrite either of them.
    case GL_AMBIENT_AND_DIFFUSE: MatAmbient = MatDiffuse = value; break;
    default: break;
    }
}

void TGLState::ColourMaterial(uint32_t, uint32_t mode) {
    ColourMaterialMode = mode;
    // Reapplies the current colour so a new mode takes effect before the next Colour call.
    // Materials set under the old mode keep their values.
    if (ColourMaterialOn) Colour(Current[0], Current[1], Current[2], Current[3]);
}

// OpenGL 1.1's lighting equation for one positional or directional light, without
// attenuation or spot (the kit sets neither), a viewer at infinity and one-sided lighting.
// Normals are used as given, unnormalised, as OpenGL does without GL_NORMALIZE.
TVec4 TGLState::Lit(const TVec4& eye, const TVec4& normal) const {
    TVec4 c{};
    // Starts from emission plus material ambient times the scene ambient, which is 0.2 grey by
    // default.
    for (int i = 0; i < 3; ++i) c[i] = MatEmission[i] + MatAmbient[i] * ModelAmbient[i];
    if (Light0) {
        TVec4 toLight = LightPosition;
        // For a positional light, computes the direction from the eye-space vertex to the light,
        // with each point divided by its own w. A vertex w of 0 is treated as 1.
        if (LightPosition[3] != 0.0f) {
            const float ew = eye[3] != 0.0f ? eye[3] : 1.0f;
            for (int i = 0; i < 3; ++i)
                toLight[i] = LightPosition[i] / LightPosition[3] - eye[i] / ew;
        }
        toLight = Unit3(toLight);
        const float nl = Dot3(normal, toLight);
        const float diffuse = std::max(0.0f, nl);
        float specular = 0.0f;
        // Specular is added only on the lit side, so surfaces facing away from the light get no
        // highlight.
        if (nl > 0.0f) {
            // Half vector for a viewer at infinity: toLight plus the view direction (0, 0, 1),
            // normalised.
            const TVec4 half = Unit3({toLight[0], toLight[1], toLight[2] + 1.0f, 0.0f});
            const float nh = Dot3(normal, half);
            // Example: nh 0.9 with shininess 0 gives pow 1, full specular. MatSpecular defaults to
            // black, so nothing shows until a material sets it.
            if (nh > 0.0f) specular = std::pow(nh, MatShininess);
        }
        for (int i = 0; i < 3; ++i)
            c[i] += MatAmbient[i] * LightAmbient[i] + diffuse * MatDiffuse[i] * LightDiffuse[i] +
                    specular * MatSpecular[i] * LightSpecular[i];
    }
    // Alpha comes from the diffuse material alone, and every channel is clamped to [0, 1].
    return {Clamp01(c[0]), Clamp01(c[1]), Clamp01(c[2]), Clamp01(MatDiffuse[3])};
}

void TGLState::Begin(uint32_t mode) {
    // Begin discards any corners left over from an unfinished primitive.
    Primitive = mode;
    InPrimitive = true;
    Corners.clear();
}

void TGLState::Vertex(float x, float y, float z) {
    // Vertices sent outside Begin/End are dropped.
    if (!InPrimitive) return;
    const TVec4 eye = Transform(ModelView(), {x, y, z, 1.0f});
    TGLVertex v;
    v.Clip = Transform(Projection(), eye);
    v.S = CurrentS, v.T = CurrentT;
    // Selection and unlit drawing take the current colour. Selection only tests positions.
    if (Select || !Lighting) {
        v.Colour = Current;
    } else {
        // The normal matrix is rebuilt lazily, once per matrix change, instead of redoing the 3x3
        // inverse for every lit vertex.
        if (!NormalMatrixValid) {
            // The inverse transpose of the modelview's upper 3x3 carries normals to the eye.
            const TMat4& m = ModelView();
            const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2],
                        h = m[6], k = m[10];
            const float det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
            // A singular modelview gives a zero normal matrix, so lit normals become zero and only
            // the emission and ambient terms remain.
            const float inv = det != 0.0f ? 1.0f / det : 0.0f;
            // Rows of the inverse transpose: the cofactor matrix over the determinant.
            NormalMatrix = {(e * k - f * h) * inv, (f * g - d * k) * inv, (d * h - e * g) * inv,
                            (c * h - b * k) * inv, (a * k - c * g) * inv, (b * g - a * h) * inv,
                            (b * f - c * e) * inv, (c * d - a * f) * inv, (a * e - b * d) * inv};
            NormalMatrixValid = true;
        }
        const std::array<float, 9>& n = NormalMatrix;
        const TVec4& cn = CurrentNormal;
        // The normal gets w 0 and is not renormalised, so a scaling modelview changes its length
        // and therefore the brightness.
        const TVec4 normal{n[0] * cn[0] + n[1] * cn[1] + n[2] * cn[2],
                           n[3] * cn[0] + n[4] * cn[1] + n[5] * cn[2],
                           n[6] * cn[0] + n[7] * cn[1] + n[8] * cn[2], 0.0f};
        v.Colour = Lit(eye, normal);
    }
    Corners.push_back(v);
}

void TGLState::End() {
    // End without a matching Begin is ignored.
    if (!InPrimitive) return;
    InPrimitive = false;
    Order.clear();
    const int n = static_cast<int>(Corners.size());
    bool lines = false;
    // Order holds 16-bit indices into Corners: three per triangle or two per line.
    auto tri = [this](int a, int b, int c) {
        Order.push_back(static_cast<uint16_t>(a));
        Order.push_back(static_cast<uint16_t>(b));
        Order.push_back(static_cast<uint16_t>(c));
    };
    auto line = [this](int a, int b) {
        Order.push_back(static_cast<uint16_t>(a));
        Order.push_back(static_cast<uint16_t>(b));
    };
    switch (Primitive) {
    case GL_TRIANGLES:
        // Vertices left over that cannot fill a triangle are dropped. Example: 7 vertices give two
        // triangles.
        for (int i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Fan and polygon both fan out from vertex 0. Example: 5 vertices give (0,1,2), (0,2,3)
        // and (0,3,4).
        for (int i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
    case GL_TRIANGLE_STRIP:
        for (int i = 0; i + 2 < n; ++i) {
            // Odd triangles swap their first two corners so every triangle keeps the strip's
            // winding.
            if (i % 2 == 0) tri(i, i + 1, i + 2);
            else tri(i + 1, i, i + 2);
        }
        break;
    case GL_QUADS:
        for (int i = 0; i + 3 < n; i += 4) {
            // Each quad i..i+3 is split along the diagonal from i to i+2.
            tri(i, i + 1, i + 2);
            tri(i, i + 2, i + 3);
        }
        break;
    case GL_QUAD_STRIP:
        for (int i = 0; i + 3 < n; i += 2) {
            // In a quad strip, each pair of vertex pairs outlines i, i+1, i+3, i+2, which is split
            // along the diagonal from i to i+3.
            tri(i, i + 1, i + 3);
            tri(i, i + 3, i + 2);
        }
        break;
    case GL_LINES:
        lines = true;
        for (int i = 0; i + 1 < n; i += 2) line(i, i + 1);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        lines = true;
        for (int i = 0; i + 1 < n; ++i) line(i, i + 1);
        // The closing segment needs at least three vertices, so a two-vertex loop stays a single
        // line.
        if (Primitive == GL_LINE_LOOP && n > 2) line(n - 1, 0);
        break;
    default:
        // Unknown modes emit nothing.
        return;
    }
    if (Order.empty()) return;
    // In selection mode nothing is drawn. Each triangle or line is copied out and tested against
    // the view volume instead.
    if (Select) {
        const size_t step = lines ? 2 : 3;
        for (size_t i = 0; i + step <= Order.size(); i += step) {
            TGLVertex prim[3];
            for (size_t k = 0; k < step; ++k) prim[k] = Corners[Order[i + k]];
            SelectPrimitive(prim, static_cast<int>(step));
        }
        return;
    }
    Emit(Corners, Order, lines);
}

void TGLState::Emit(const std::vector<TGLVertex>& v, const std::vector<uint16_t>& order,
                    bool lines) {
    // An untextured batch records texture 0, so untextured runs merge whatever texture is bound.
    const uint32_t texture = Texturing ? Texture : 0;
    // A new batch starts only when the line/triangle kind or the texture state changes. Otherwise
    // primitives append to the last batch, which keeps drawing order.
    if (Batches.empty() || Batches.back().Lines != lines ||
        Batches.back().Textured != Texturing || Batches.back().Texture != texture) {
        TGLBatch batch;
        batch.Lines = lines;
        batch.Textured = Texturing;
        batch.Texture = texture;
        Batches.push_back(std::move(batch));
    }
    std::vector<TGLVertex>& out = Batches.back().Vertices;
    for (uint16_t i : order) out.push_back(v[i]);
}

// A primitive hits when any part of it lies inside the view volume (which the pick matrix
// narrows to the region around the pointer); its depth range is that of the clipped part.
void TGLState::SelectPrimitive(const TGLVertex* v, int count) {
    std::vector<TVec4> poly, next;
    for (int i = 0; i < count; ++i) poly.push_back(v[i].Clip);
    // Sutherland-Hodgman against the six planes -w <= x, y, z <= w.
    for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
        // Planes come in pairs per axis: even planes keep w + p >= 0 and odd planes keep w - p >=
        // 0. Example: plane 3 is axis 1 with sign -1, the plane y <= w.
        const int axis = plane / 2;
        const float sign = plane % 2 == 0 ? 1.0f : -1.0f;
        auto dist = [&](const TVec4& p) { return p[3] + sign * p[axis]; };
        next.clear();
        const size_t n = poly.size();
        // A line is an open polygon: its closing edge does not exist.
        const size_t edges = count == 2 ? 1 : n;
        // A line is clipped as a segment. If both ends are outside it is dropped; if one end is
        // outside, that end moves to the crossing point.
        if (count == 2 && n == 2) {
            const float da = dist(poly[0]), db = dist(poly[1]);
            if (da < 0 && db < 0) {
                poly.clear();
                break;
            }
            TVec4 a = poly[0], b = poly[1];
            if (da < 0 || db < 0) {
                // t is where the signed distance reaches zero. Example: da 2 and db -2 give 0.5,
                // the midpoint.
                const float t = da / (da - db);
                TVec4 cut{};
                for (int k = 0; k < 4; ++k) cut[k] = poly[0][k] + t * (poly[1][k] - poly[0][k]);
                (da < 0 ? a : b) = cut;
            }
            next = {a, b};
            poly.swap(next);
            continue;
        }
        for (size_t i = 0; i < edges; ++i) {
            const TVec4& a = poly[i];
            const TVec4& b = poly[(i + 1) % n];
            const float da = dist(a), db = dist(b);
            // Keeps each edge's start when it is inside, and adds the crossing point whenever an
            // edge changes sides.
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                const float t = da / (da - db);
                TVec4 cut{};
                for (int k = 0; k < 4; ++k) cut[k] = a[k] + t * (b[k] - a[k]);
                next.push_back(cut);
            }
        }
        poly.swap(next);
    }
    // A primitive clipped away entirely gives no hit and leaves the depth range untouched.
    if (poly.empty()) return;
    Hit = true;
    for (const TVec4& p : poly) {
        // Points with w 0 cannot be divided. They still count toward the hit but add no depth.
        if (p[3] == 0.0f) continue;
        // Maps NDC z from [-1, 1] to window depth [0, 1]. The range accumulates over every
        // primitive hit since the last record.
        const float z = p[2] / p[3] * 0.5f + 0.5f;
        HitMin = std::min(HitMin, z);
        HitMax = std::max(HitMax, z);
    }
}

void TGLState::SelectBuffer(int32_t size, uint32_t* buffer) {
    SelectData = buffer;
    // A negative size is taken as zero, so every later record overflows.
    SelectSize = std::max(0, size);
}

void TGLState::WriteHitRecord() {
    if (!Hit) return;
    // A record is three words plus one per name on the stack. Example: two names need five words.
    const int32_t need = 3 + static_cast<int32_t>(Names.size());
    if (SelectUsed + need > SelectSize || !SelectData) {
        // A record that does not fit is discarded and SelectUsed stays where it was. The overflow
        // flag makes RenderMode return -1.
        SelectOverflow = true;
    } else {
        uint32_t* out = SelectData + SelectUsed;
        *out++ = static_cast<uint32_t>(Names.size());
        *out++ = DepthWord(HitMin);
        *out++ = DepthWord(HitMax);
        for (uint32_t name : Names) *out++ = name;
        SelectUsed += need;
        ++HitRecords;
    }
    // Min starts at 1 and max at 0, so the first depth sets both.
    Hit = false;
    HitMin = 1.0f;
    HitMax = 0.0f;
}

int32_t TGLState::RenderMode(uint32_t mode) {
    int32_t result = 0;
    if (Select) {
        // Leaving selection writes the last pending hit first, then returns -1 on overflow or else
        // the record count. Any other switch returns 0.
        WriteHitRecord();
        result = SelectOverflow ? -1 : HitRecords;
    }
    Select = mode == GL_SELECT;
    // Every switch resets the buffer position, the counts and the name stack, so each selection
    // pass writes from the start.
    SelectUsed = HitRecords = 0;
    SelectOverflow = Hit = false;
    HitMin = 1.0f;
    HitMax = 0.0f;
    Names.clear();
    return result;
}

void TGLState::InitNames() {
    if (!Select) return;
    // Each name-stack change first closes the current hit, using the names that were in effect
    // while it was gathered.
    WriteHitRecord();
    Names.clear();
}

void TGLState::PushName(uint32_t name) {
    if (!Select) return;
    WriteHitRecord();
    // The name stack holds at most 64 entries; further pushes are ignored.
    if (Names.size() < 64) Names.push_back(name);
}

void TGLState::PopName() {
    if (!Select) return;
    WriteHitRecord();
    if (!Names.empty()) Names.pop_back();
}

void TGLState::LoadName(uint32_t name) {
    // On an empty stack, LoadName does nothing, not even closing the pending hit.
    if (!Select || Names.empty()) return;
    WriteHitRecord();
    Names.back() = name;
}
