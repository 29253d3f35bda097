/*
 * Renders scene previews in software with a fixed-function-style pipeline. RenderScene builds a
 * view matrix from the viewpoint, moves the light direction into eye space and orders the items,
 * opaque ones first and transparent ones in reverse document order. For each item it composes a
 * model matrix and a material and passes the item's triangles to TRasteriser. Triangle lights each
 * vertex, clips against the near plane and fans the result, and Raster projects, depth-tests,
 * interpolates colour and texture coordinates perspective-correctly and optionally multiplies by a
 * texture. The primitive builders and the two mesh drawers all feed Triangle with object-space
 * positions, normals and texture coordinates.
 */
#include "tools/gen/ScenePreview.h"

#include "tools/gen/Paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double FieldOfView = 30; // the player's camera, degrees vertically
// Used both to clip in eye space and in the depth mapping.
constexpr double NearPlane = 1;
constexpr double FarPlane = 175;
constexpr double GlobalAmbient = 0.2; // OpenGL's default light model
// Added to GlobalAmbient, so a material's ambient colour is weighted by 0.4 in total.
constexpr double LightAmbient = 0.2;
const TColorF ClearColor{0, 0, 0.5f, 1};

struct TV3 {
    double X = 0, Y = 0, Z = 0;
};
TV3 operator+(TV3 a, TV3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
TV3 operator-(TV3 a, TV3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
TV3 operator*(TV3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
double Dot(TV3 a, TV3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TV3 Cross(TV3 a, TV3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// A zero vector is returned unchanged rather than divided by zero.
TV3 Normalized(TV3 a) {
    double l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

// 4 x 4, column-major as OpenGL keeps it.
struct TMat {
    // Starts as the identity.
    std::array<double, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Element (row, col) is stored at col * 4 + row, so the translation column occupies M[12..14].
    double& operator()(int row, int col) { return M[col * 4 + row]; }
    double operator()(int row, int col) const { return M[col * 4 + row]; }
};

// Multiplies row by column, so a * b applied to a point applies b first.
TMat operator*(const TMat& a, const TMat& b) {
    TMat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
            r(i, j) = s;
        }
    return r;
}

TMat Translate(TV3 t) {
    TMat m;
    m(0, 3) = t.X, m(1, 3) = t.Y, m(2, 3) = t.Z;
    return m;
}

TMat Scaling(TV3 s) {
    TMat m;
    m(0, 0) = s.X, m(1, 1) = s.Y, m(2, 2) = s.Z;
    return m;
}

// glRotate about a unit axis.
TMat Rotate(double degrees, TV3 axis) {
    double a = degrees * Pi / 180, c = std::cos(a), s = std::sin(a);
    double x = axis.X, y = axis.Y, z = axis.Z;
    TMat m;
    m(0, 0) = x * x * (1 - c) + c, m(0, 1) = x * y * (1 - c) - z * s,
         m(0, 2) = x * z * (1 - c) + y * s;
    m(1, 0) = y * x * (1 - c) + z * s, m(1, 1) = y * y * (1 - c) + c,
         m(1, 2) = y * z * (1 - c) - x * s;
    m(2, 0) = x * z * (1 - c) - y * s, m(2, 1) = y * z * (1 - c) + x * s,
         m(2, 2) = z * z * (1 - c) + c;
    return m;
}

// Treats p as having w = 1 and ignores the bottom row, so this covers affine matrices only.
TV3 Point(const TMat& m, TV3 p) {
    return {m(0, 0) * p.X + m(0, 1) * p.Y + m(0, 2) * p.Z + m(0, 3),
            m(1, 0) * p.X + m(1, 1) * p.Y + m(1, 2) * p.Z + m(1, 3),
            m(2, 0) * p.X + m(2, 1) * p.Y + m(2, 2) * p.Z + m(2, 3)};
}

// Uses the upper 3 x 3 only, so translation has no effect.
TV3 Direction(const TMat& m, TV3 d) {
    return {m(0, 0) * d.X + m(0, 1) * d.Y + m(0, 2) * d.Z,
            m(1, 0) * d.X + m(1, 1) * d.Y + m(1, 2) * d.Z,
            m(2, 0) * d.X + m(2, 1) * d.Y + m(2, 2) * d.Z};
}

// Normals go through the inverse transpose of the model-view's upper 3 x 3, and are not
// normalised afterwards: the player leaves automatic normalisation off.
TMat NormalMatrix(const TMat& m) {
    double a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2),
           g = m(2, 0), h = m(2, 1), i = m(2, 2);
    double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    TMat n;
    // A near-singular matrix, such as a scale with a zero component, falls back to the identity.
    if (std::fabs(det) < 1e-12) return n;
    // The inverse's transpose is the cofactor matrix over the determinant.
    n(0, 0) = (e * i - f * h) / det, n(0, 1) = -(d * i - f * g) / det,
         n(0, 2) = (d * h - e * g) / det;
    n(1, 0) = -(b * i - c * h) / det, n(1, 1) = (a * i - c * g) / det,
         n(1, 2) = -(a * h - b * g) / det;
    n(2, 0) = (b * f - c * e) / det, n(2, 1) = -(a * f - c * d) / det,
         n(2, 2) = (a * e - b * d) / det;
    return n;
}

// Defaults are white ambient and diffuse with no specular or emission. Texture points into the
// assets' map and is null when untextured. ScaleS and ScaleT multiply the texture coordinates
// before sampling.
struct TLitMaterial {
    TColorF Ambient{1, 1, 1, 1}, Diffuse{1, 1, 1, 1}, Specular{0, 0, 0, 1}, Emission{0, 0, 0, 1};
    double Shininess = 1;
    const TRgbaImage* Texture = nullptr;
    double ScaleS = 1, ScaleT = 1;
};

// A vertex after lighting, in eye space.
struct TVertex {
    // Eye-space position, used for near clipping and projection.
    TV3 Eye;
    // Lit colour, already clamped to [0, 1].
    TColorF Color;
    double S = 0, T = 0;
};

// A vertex as the primitives send it: position, normal and texture coordinate in object
// space.
struct TObjectVertex {
    TV3 Position, Normal;
    double S = 0, T = 0;
};

TColorF Clamped(TColorF c) {
    return {Clamp01(c.R), Clamp01(c.G), Clamp01(c.B), Clamp01(c.A)};
}

// Holds the colour image and a depth buffer with one entry per pixel. Depth starts at the largest
// double, so the first fragment at a pixel always passes. The caller sets LightEye once and
// Blending before each item's triangles.
class TRasteriser {
public:
    // Focal is cot(fov / 2), so 30 degrees gives 1 / tan(15 degrees), about 3.732. Aspect is width
    // / height.
    TRasteriser(int width, int height)
        : Image(width, height),
          Depth(static_cast<size_t>(width) * height, std::numeric_limits<double>::max()) {
        for (TPixel& p : Image.Pixels) p = ToPixel(ClearColor);
        const double f = 1 / std::tan(FieldOfView / 2 * Pi / 180);
        Focal = f;
        Aspect = double(width) / height;
    }

    TRgbaImage Image;
    TV3 LightEye;
    bool Blending = false;

    // Adds emission, ambient * 0.4, diffuse * max(0, N.L) and specular * (N.H)^shininess. H lies
    // halfway between the light and +z, the viewer direction in eye space. Normals are used as
    // given, so an unnormalised normal scales the diffuse term. For example, ambient 1, diffuse 1,
    // N.L 0.5 and no specular give 0.4 + 0.5 = 0.9. Alpha comes from the diffuse colour.
    TColorF Light(const TLitMaterial& m, TV3 normal) const {
        double nl = std::max(0.0, Dot(normal, LightEye));
        TColorF c;
        auto ch = [&](float amb, float dif, float spe, float emi, double highlight) {
            return static_cast<float>(emi + amb * (GlobalAmbient + LightAmbient) + dif * nl +
                                      spe * highlight);
        };
        double highlight = 0;
        // The highlight is only added on the lit side, so faces turned away from the light get no
        // specular.
        if (nl > 0) {
            TV3 h = Normalized(LightEye + TV3{0, 0, 1});
            highlight = std::pow(std::max(0.0, Dot(normal, h)), m.Shininess);
        }
        c.R = ch(m.Ambient.R, m.Diffuse.R, m.Specular.R, m.Emission.R, highlight);
        c.G = ch(m.Ambient.G, m.Diffuse.G, m.Specular.G, m.Emission.G, highlight);
        c.B = ch(m.Ambient.B, m.Diffuse.B, m.Specular.B, m.Emission.B, highlight);
        c.A = m.Diffuse.A;
        return Clamped(c);
    }

    // Vertices are lit before clipping, so the vertices that clipping creates interpolate the lit
    // colours.
    void Triangle(const TMat& modelView, const TLitMaterial& m, const TObjectVertex (&v)[3]) {
        TMat normals = NormalMatrix(modelView);
        std::vector<TVertex> poly;
        for (const TObjectVertex& o : v)
            poly.push_back(
                {Point(modelView, o.Position), Light(m, Direction(normals, o.Normal)), o.S, o.T});
        // Clipping leaves zero, three or four vertices, and the fan 0, i, i + 1 turns four into
        // two triangles.
        poly = ClipNear(poly);
        for (size_t i = 1; i + 1 < poly.size(); ++i) Raster(poly[0], poly[i], poly[i + 1], m);
    }

private:
    std::vector<double> Depth;
    double Focal = 1, Aspect = 1;

    static TVertex Lerp(const TVertex& a, const TVertex& b, double t) {
        return {a.Eye + (b.Eye - a.Eye) * t, Mix(a.Color, b.Color, static_cast<float>(t)),
                a.S + (b.S - a.S) * t, a.T + (b.T - a.T) * t};
    }

    // Clips the polygon against z = -NearPlane: a vertex counts as inside when z <= -1. Each
    // inside start vertex is kept, and each edge that crosses the plane adds its intersection
    // point. For example, a.z = -0.5 and b.z = -2 give t = -0.5 / -1.5 = 1/3, which lands at z =
    // -1.
    static std::vector<TVertex> ClipNear(const std::vector<TVertex>& in) {
        std::vector<TVertex> out;
        for (size_t i = 0; i < in.size(); ++i) {
            const TVertex& a = in[i];
            const TVertex& b = in[(i + 1) % in.size()];
            bool ain = a.Eye.Z <= -NearPlane, bin = b.Eye.Z <= -NearPlane;
            if (ain) out.push_back(a);
            if (ain != bin) out.push_back(Lerp(a, b, (-NearPlane - a.Eye.Z) / (b.Eye.Z - a.Eye.Z)));
        }
        return out;
    }

    // Uses the same bilinear sampling as the overlay's: repeat wrap, with t = 0 as the bottom row.
    TColorF Sample(const TRgbaImage& tex, double s, double t) const {
        double u = s * tex.Width - 0.5, v = t * tex.Height - 0.5;
        double fu = std::floor(u), fv = std::floor(v);
        float du = static_cast<float>(u - fu), dv = static_cast<float>(v - fv);
        auto texel = [&](long x, long y) {
            x = ((x % tex.Width) + tex.Width) % tex.Width;
            y = ((y % tex.Height) + tex.Height) % tex.Height;
            return ToColor(tex.At(static_cast<int>(x), static_cast<int>(tex.Height - 1 - y)));
        };
        auto x = static_cast<long>(fu), y = static_cast<long>(fv);
        return Mix(Mix(texel(x, y), texel(x + 1, y), du),
                   Mix(texel(x, y + 1), texel(x + 1, y + 1), du), dv);
    }

    void Raster(const TVertex& a, const TVertex& b, const TVertex& c, const TLitMaterial& m) {
        const int w = Image.Width, h = Image.Height;
        struct TScreen {
            double X, Y, Z, InvW;
        };
        auto project = [&](const TVertex& v) {
            // The clip w is -z. Near clipping keeps z <= -1, so invW lies in (0, 1].
            double invW = 1 / -v.Eye.Z;
            double x = Focal / Aspect * v.Eye.X * invW, y = Focal * v.Eye.Y * invW;
            // OpenGL's depth for this projection, in -1..1.
            double z = ((FarPlane + NearPlane) / (NearPlane - FarPlane) * v.Eye.Z +
                        2 * FarPlane * NearPlane / (NearPlane - FarPlane)) *
                       invW;
            // Maps normalised x from -1..1 onto 0..w, and flips y so +y becomes the top row.
            return TScreen{(x + 1) / 2 * w, (1 - y) / 2 * h, z, invW};
        };
        TScreen p[3] = {project(a), project(b), project(c)};
        const TVertex* v[3] = {&a, &b, &c};
        // Twice the signed screen area. Dividing the edge functions by it makes the weights
        // positive inside for either winding, so no face is culled by its orientation.
        double area = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
        if (std::fabs(area) < 1e-12) return;
        // Takes the triangle's bounding box clipped to the image, with inclusive ends.
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].X, p[1].X, p[2].X}))));
        int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({p[0].X, p[1].X, p[2].X}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].Y, p[1].Y, p[2].Y}))));
        int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({p[0].Y, p[1].Y, p[2].Y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                double px = x + 0.5, py = y + 0.5;
                double l[3];
                for (int k = 0; k < 3; ++k) {
                    const TScreen& s1 = p[(k + 1) % 3];
                    const TScreen& s2 = p[(k + 2) % 3];
                    // l[k] is vertex k's barycentric weight: the edge function of the opposite
                    // side over the full area. The three weights sum to 1.
                    l[k] = ((s2.X - s1.X) * (py - s1.Y) - (px - s1.X) * (s2.Y - s1.Y)) / area;
                }
                // A pixel is drawn only when its centre lies inside the triangle or on an edge.
                // Centres on a shared edge are drawn by both triangles.
                if (l[0] < 0 || l[1] < 0 || l[2] < 0) continue;
                // Normalised depth is affine in screen space, so plain barycentric weights suffice
                // here.
                double z = l[0] * p[0].Z + l[1] * p[1].Z + l[2] * p[2].Z;
                double& depth = Depth[static_cast<size_t>(y) * w + x];
                // Equal depth passes, so a later triangle at the same depth overwrites.
                if (z > depth) continue;
                // Perspective-correct attributes.
                double q = l[0] * p[0].InvW + l[1] * p[1].InvW + l[2] * p[2].InvW;
                double wk[3];
                for (int k = 0; k < 3; ++k) wk[k] = l[k] * p[k].InvW / q;
                TColorF col{0, 0, 0, 0};
                double s = 0, t = 0;
                for (int k = 0; k < 3; ++k) {
                    const TColorF& vc = v[k]->Color;
                    auto f = static_cast<float>(wk[k]);
                    col = {col.R + vc.R * f, col.G + vc.G * f, col.B + vc.B * f, col.A + vc.A * f};
                    s += v[k]->S * wk[k];
                    t += v[k]->T * wk[k];
                }
                // The texture multiplies every channel, alpha included, as in a modulate texture
                // mode.
                if (m.Texture) {
                    TColorF tx = Sample(*m.Texture, s * m.ScaleS, t * m.ScaleT);
                    col = {col.R * tx.R, col.G * tx.G, col.B * tx.B, col.A * tx.A};
                }
                TPixel& out = Image.At(x, y);
                // When blending, the interpolated alpha acts as coverage. Both paths otherwise
                // store an opaque colour.
                if (Blending) {
                    Blend(out, {col.R, col.G, col.B, 1}, col.A);
                } else {
                    out = ToPixel({col.R, col.G, col.B, 1});
                }
                // Depth is written for blended fragments as well, so a transparent surface hides
                // anything drawn later behind it.
                depth = z;
            }
        }
    }
};

TColorF FromRgba(const TRgba& c) {
    return {AsFloat(c.R) / 255, AsFloat(c.G) / 255, AsFloat(c.B) / 255, AsFloat(c.A) / 255};
}

// The unit primitives, vertex for vertex as the player sends them: normal = position,
// texture coordinate = (x, y) of the position (the texture scale is applied when sampling).
using TFan = std::vector<TV3>;

// One quad at z = +0.5, facing +z.
std::vector<TFan> PlaneFans() {
    return {{{0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}}};
}

// Six faces, each a four-vertex fan that becomes two triangles.
std::vector<TFan> CubeFans() {
    return {
        {{0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}},
        {{0.5, 0.5, -0.5}, {0.5, -0.5, -0.5}, {-0.5, -0.5, -0.5}, {-0.5, 0.5, -0.5}},
        {{-0.5, 0.5, 0.5}, {-0.5, 0.5, -0.5}, {-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5}},
        {{0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}},
        {{-0.5, 0.5, -0.5}, {-0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, -0.5}},
        {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, -0.5, 0.5}, {-0.5, -0.5, 0.5}},
    };
}

// The first fan runs from the apex around the base and back to the first base corner, giving four
// sides. The second is the base quad.
std::vector<TFan> PyramidFans() {
    return {{{0, 0.5, 0},
             {-0.5, -0.5, -0.5},
             {0.5, -0.5, -0.5},
             {0.5, -0.5, 0.5},
             {-0.5, -0.5, 0.5},
             {-0.5, -0.5, -0.5}},
            {{-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {0.5, -0.5, 0.5}, {-0.5, -0.5, 0.5}}};
}

// 36 points 10 degrees apart on a radius of 0.5, measured from +y towards +x and computed in
// float.
void CircleTable(double (&x)[36], double (&y)[36]) {
    for (int i = 0; i < 36; ++i) {
        float a = static_cast<float>(i * 0.17453292519943295);
        x[i] = 0.5f * std::sin(a);
        y[i] = 0.5f * std::cos(a);
    }
}

// A fan of n vertices gives n - 2 triangles that share its first vertex.
void DrawFans(TRasteriser& r, const TMat& mv, const TLitMaterial& m,
              const std::vector<TFan>& fans) {
    for (const TFan& fan : fans)
        for (size_t i = 1; i + 1 < fan.size(); ++i) {
            TObjectVertex v[3];
            const TV3 corners[3] = {fan[0], fan[i], fan[i + 1]};
            for (int k = 0; k < 3; ++k) v[k] = {corners[k], corners[k], corners[k].X, corners[k].Y};
            r.Triangle(mv, m, v);
        }
}

// For each 10-degree slice this draws two side triangles and one triangle on each cap, around a
// cylinder along z from -0.5 to 0.5. Side normals equal positions, so they carry a z component
// too.
void DrawCylinder(TRasteriser& r, const TMat& mv, const TLitMaterial& m) {
    double x[36], y[36];
    CircleTable(x, y);
    for (int i = 0; i < 36; ++i) {
        int j = (i + 1) % 36;
        TV3 a{x[i], y[i], -0.5}, b{x[i], y[i], 0.5}, c{x[j], y[j], -0.5}, d{x[j], y[j], 0.5};
        auto vert = [](TV3 p) { return TObjectVertex{p, p, p.X, p.Y}; };
        TObjectVertex t1[3] = {vert(a), vert(b), vert(c)};
        TObjectVertex t2[3] = {vert(c), vert(b), vert(d)};
        r.Triangle(mv, m, t1);
        r.Triangle(mv, m, t2);
        for (double z : {0.5, -0.5}) {
            TV3 centre{0, 0, z};
            TObjectVertex cap[3] = {
                {centre, centre, 0, 0}, vert({x[i], y[i], z}), vert({x[j], y[j], z})};
            r.Triangle(mv, m, cap);
        }
    }
}

// Keeps the white defaults when the item has no Color. Shininess is the stored byte over 255, so
// it stays within [0, 1]. An unknown bitmap leaves the item untextured, though the scales are
// still set.
TLitMaterial ItemMaterial(const TWorldItem& item, const TSceneAssets& assets) {
    TLitMaterial m;
    if (item.Color) {
        m.Ambient = FromRgba(item.Color->Ambient);
        m.Ambient.A = 1;
        m.Diffuse = FromRgba(item.Color->Diffuse);
        m.Specular = FromRgba(item.Color->Specular);
        m.Emission = FromRgba(item.Color->Emission);
        m.Shininess = item.Color->Shininess / 255.0;
    }
    if (item.Texture) {
        auto t = assets.Textures.find(item.Texture->Bitmap);
        if (t != assets.Textures.end()) m.Texture = &t->second;
        m.ScaleS = item.Texture->ScaleS;
        m.ScaleT = item.Texture->ScaleT;
    }
    return m;
}

// A 3DS model as the mesh reader leaves it: triangles reversed, one face normal per triangle
// written to its corners (the last triangle wins), drawn with the material's colours.
void Draw3ds(TRasteriser& r, const TMat& mv, const T3dsModel& model, const TSceneAssets& assets) {
    for (const T3dsObject& o : model.Objects) {
        std::vector<TV3> normals(o.Vertices.size());
        auto vec = [&](uint16_t i) {
            return TV3{o.Vertices[i].X, o.Vertices[i].Y, o.Vertices[i].Z};
        };
        // Each face's normal is the negated, normalised cross product of its corners taken in
        // reverse order.
        for (const auto& f : o.Faces) {
            TV3 p = vec(f[2]), q = vec(f[1]), rr = vec(f[0]);
            TV3 n = Normalized(Cross(p - q, q - rr)) * -1;
            for (uint16_t i : f) normals[i] = n;
        }
        for (const T3dsObject::TGroup& g : o.Groups) {
            TLitMaterial m;
            // Every material with the group's name is applied in turn, so a later match overwrites
            // an earlier one.
            for (const T3dsMaterial& mat : model.Materials) {
                if (mat.Name != g.Material) continue;
                auto c = [](TRgb8 rgb) {
                    return TColorF{rgb.R / 256.0f, rgb.G / 256.0f, rgb.B / 256.0f, 1};
                };
                m.Ambient = c(mat.Diffuse); // only the specular flag is left set after reading
                m.Diffuse = c(mat.Diffuse);
                m.Specular = c(mat.Specular);
                auto t = assets.Textures.find(mat.MapFile);
                if (!mat.MapFile.empty() && t != assets.Textures.end()) m.Texture = &t->second;
            }
            for (uint16_t face : g.Faces) {
                const auto& f = o.Faces[face];
                TObjectVertex v[3];
                for (int k = 0; k < 3; ++k) {
                    // Corners are taken in reverse (2, 1, 0). An object without texture
                    // coordinates gets (0, 0).
                    uint16_t i = f[2 - k];
                    TVec2 uv = o.TexCoords.empty() ? TVec2{} : o.TexCoords[i];
                    v[k] = {vec(i), normals[i], uv.U, uv.V};
                }
                r.Triangle(mv, m, v);
            }
        }
    }
}

// An out-of-range material index keeps the white defaults. Each corner takes its normal from the
// mesh's normal table, and V is flipped as 1 - V.
void DrawMs(TRasteriser& r, const TMat& mv, const TMsModel& model, const TSceneAssets& assets) {
    for (const TMsMesh& mesh : model.Meshes) {
        TLitMaterial m;
        if (mesh.Material >= 0 && mesh.Material < static_cast<int>(model.Materials.size())) {
            const TMsMaterial& mat = model.Materials[mesh.Material];
            auto c = [](const std::array<float, 4>& a) { return TColorF{a[0], a[1], a[2], 1}; };
            m.Ambient = c(mat.Ambient);
            m.Diffuse = c(mat.Diffuse);
            m.Specular = c(mat.Specular);
            auto t = assets.Textures.find(mat.ColorMap);
            if (!mat.ColorMap.empty() && t != assets.Textures.end()) m.Texture = &t->second;
        }
        for (const TMsTriangle& tri : mesh.Triangles) {
            TObjectVertex v[3];
            for (int k = 0; k < 3; ++k) {
                const TMsVertex& mv3 = mesh.Vertices[tri.Vertices[k]];
                const TVec3& n = mesh.Normals[tri.Normals[k]];
                v[k] = {{mv3.Position.X, mv3.Position.Y, mv3.Position.Z},
                        {n.X, n.Y, n.Z},
                        mv3.Tex.U,
                        1 - mv3.Tex.V};
            }
            r.Triangle(mv, m, v);
        }
    }
}

// Only a Color whose diffuse alpha is below 255 counts, so texture alpha alone never makes an item
// transparent.
bool Transparent(const TWorldItem& item) {
    return item.Color && item.Color->Diffuse.A != 255;
}

} // namespace

// The view matrix undoes the camera: translate by -eye, then yaw, then pitch. The last Light item
// in the scene sets the light position (default (100, 100, 100)). That position is used only as a
// direction, rotated by the view and normalised.
TRgbaImage RenderScene(const TScene& scene, const TSceneAssets& assets, const TViewpoint& view,
                   int width, int height) {
    TRasteriser r(width, height);
    const TMat viewMatrix = Rotate(-view.Pitch, {1, 0, 0}) * Rotate(-view.Yaw, {0, 1, 0}) *
                            Translate({-view.Eye.X, -view.Eye.Y, -view.Eye.Z});
    TV3 light{100, 100, 100};
    for (const TWorldItem& item : scene.Items)
        if (item.Type == ItemType::Light)
            light = {item.Position.X, item.Position.Y, item.Position.Z};
    r.LightEye = Normalized(Direction(viewMatrix, light));

    // Opaque items in document order, then the transparent ones from the last to the first.
    std::vector<const TWorldItem*> order;
    for (const TWorldItem& item : scene.Items)
        if (!Transparent(item)) order.push_back(&item);
    for (auto it = scene.Items.rbegin(); it != scene.Items.rend(); ++it)
        if (Transparent(*it)) order.push_back(&*it);

    for (const TWorldItem* item : order) {
        // Invisible items, lights and triggers are not drawn.
        if (!item->Visible || item->Type == ItemType::Light || item->Type == ItemType::Trigger)
            continue;
        r.Blending = Transparent(*item);
        // Builds model = T * Rz * Rx * Ry * S, so a vertex is scaled first, then rotated about y,
        // x and z, then translated.
        TMat model = Translate({item->Position.X, item->Position.Y, item->Position.Z});
        if (item->Rotate) {
            if (item->Rotate->Z != 0) model = model * Rotate(item->Rotate->Z, {0, 0, 1});
            if (item->Rotate->X != 0) model = model * Rotate(item->Rotate->X, {1, 0, 0});
            if (item->Rotate->Y != 0) model = model * Rotate(item->Rotate->Y, {0, 1, 0});
        }
        if (item->Scale) {
            // A zero scale component is treated as 1.
            auto one = [](double v) { return v == 0 ? 1.0 : v; };
            model =
                model * Scaling({one(item->Scale->X), one(item->Scale->Y), one(item->Scale->Z)});
        }
        const TMat mv = viewMatrix * model;
        const TLitMaterial m = ItemMaterial(*item, assets);
        if (item->Type == ItemType::Plane)
            DrawFans(r, mv, m, PlaneFans());
        else if (item->Type == ItemType::Cube)
            DrawFans(r, mv, m, CubeFans());
        else if (item->Type == ItemType::Pyramid)
            DrawFans(r, mv, m, PyramidFans());
        else if (item->Type == ItemType::Cylinder)
            DrawCylinder(r, mv, m);
        else if (item->Type == ItemType::Mesh) {
            // A name found in both mesh maps is drawn from both.
            if (auto a = assets.Meshes3ds.find(item->MeshName); a != assets.Meshes3ds.end())
                Draw3ds(r, mv, a->second, assets);
            if (auto a = assets.MeshesMs.find(item->MeshName); a != assets.MeshesMs.end())
                DrawMs(r, mv, a->second, assets);
        }
    }
    return r.Image;
}
