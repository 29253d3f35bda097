#include "tools/gen/Models.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265358979f;

// A box face: four corners counter-clockwise seen from outside (bottom left first, as that
// view sees it) and its outward normal.
struct TQuad {
    TVec3 Corners[4];
    TVec3 Normal;
};

std::vector<TQuad> BoxFaces(TVec3 lo, TVec3 hi) {
    const float x0 = lo.X, y0 = lo.Y, z0 = lo.Z, x1 = hi.X, y1 = hi.Y, z1 = hi.Z;
    return {
        {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}},
        {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {0, 0, -1}},
        {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}, {1, 0, 0}},
        {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {-1, 0, 0}},
        {{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}, {0, 1, 0}},
        {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}},
    };
}

// Appends a box to a 3DS object with its own four corners per face (so that every face gets
// its own normal) and the whole picture on each face; returns the new faces' numbers.
std::vector<uint16_t> AddBox(T3dsObject& o, TVec3 lo, TVec3 hi) {
    const TVec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<uint16_t> faces;
    for (const TQuad& q : BoxFaces(lo, hi)) {
        auto base = static_cast<uint16_t>(o.Vertices.size());
        for (int i = 0; i < 4; ++i) {
            o.Vertices.push_back(q.Corners[i]);
            o.TexCoords.push_back(uv[i]);
        }
        for (const auto& f :
             {std::array<uint16_t, 3>{base, uint16_t(base + 1), uint16_t(base + 2)},
              std::array<uint16_t, 3>{base, uint16_t(base + 2), uint16_t(base + 3)}}) {
            faces.push_back(static_cast<uint16_t>(o.Faces.size()));
            o.Faces.push_back(f);
        }
    }
    return faces;
}

// Appends a box to a MilkShape mesh, every vertex bound to bone. frontUv and backUv give the
// (u, v) rectangle shown on the +z and -z faces; the other faces show a sliver of its edge.
void AddBox(TMsMesh& m, TVec3 lo, TVec3 hi, int bone, TVec2 uvMin = {0, 0}, TVec2 uvMax = {1, 1}) {
    std::vector<TQuad> faces = BoxFaces(lo, hi);
    for (size_t f = 0; f < faces.size(); ++f) {
        const TQuad& q = faces[f];
        auto base = static_cast<uint16_t>(m.Vertices.size());
        auto normal = static_cast<uint16_t>(m.Normals.size());
        m.Normals.push_back(q.Normal);
        // MilkShape's v grows downwards: the bottom corners get the larger v.
        TVec2 uv[4] = {
            {uvMin.U, uvMax.V}, {uvMax.U, uvMax.V}, {uvMax.U, uvMin.V}, {uvMin.U, uvMin.V}};
        if (f >= 2) {
            for (TVec2& t : uv) t.U = uvMin.U + (t.U - uvMin.U) * 0.02f;
        }
        for (int i = 0; i < 4; ++i) m.Vertices.push_back({q.Corners[i], uv[i], bone});
        m.Triangles.push_back(
            {{base, uint16_t(base + 1), uint16_t(base + 2)}, {normal, normal, normal}});
        m.Triangles.push_back(
            {{base, uint16_t(base + 2), uint16_t(base + 3)}, {normal, normal, normal}});
    }
}

// Key frames of a swing about x: a sine of the given amplitude, lagging by phase, one full
// period over SignFrames frames, a key every tenth frame.
std::vector<TMsKey> Swing(float amplitude, float phase) {
    std::vector<TMsKey> keys;
    for (int t = 1; t <= SignFrames + 1; t += 10) {
        float a = amplitude * std::sin(2 * Pi * static_cast<float>(t - 1) / SignFrames - phase);
        keys.push_back({t, {a, 0, 0}});
    }
    return keys;
}

} // namespace

T3dsModel CrateModel(const std::string& mapFile) {
    T3dsModel model;
    model.Materials.push_back(
        {"CrateWood", {200, 200, 200}, {255, 255, 255}, {20, 20, 20}, mapFile});
    // The player draws mesh materials with a shininess of 1, so any specular colour spreads
    // over the whole lit side: it stays faint.
    model.Materials.push_back({"Iron", {40, 40, 46}, {60, 62, 68}, {36, 36, 40}, ""});
    T3dsObject crate;
    crate.Name = "Crate";
    T3dsObject::TGroup wood{"CrateWood", AddBox(crate, {-1, -1, -1}, {1, 1, 1})};
    T3dsObject::TGroup iron{"Iron", {}};
    for (float y : {-0.55f, 0.55f}) {
        std::vector<uint16_t> band =
            AddBox(crate, {-1.03f, y - 0.1f, -1.03f}, {1.03f, y + 0.1f, 1.03f});
        iron.Faces.insert(iron.Faces.end(), band.begin(), band.end());
    }
    crate.Groups = {wood, iron};
    model.Objects.push_back(crate);
    return model;
}

TMsModel SignModel(const std::string& mapFile) {
    TMsModel model;
    model.Frames = SignFrames;
    model.CurrentFrame = 1;
    enum { FrameBone, ChainsBone, BoardBone };
    enum { BoardMaterial, IronMaterial };

    TMsMesh frame{"Frame", IronMaterial, {}, {}, {}};
    AddBox(frame, {-1.22f, -2.2f, -0.12f}, {-0.98f, 2.2f, 0.12f}, FrameBone);
    AddBox(frame, {0.98f, -2.2f, -0.12f}, {1.22f, 2.2f, 0.12f}, FrameBone);
    AddBox(frame, {-1.22f, 1.95f, -0.09f}, {1.22f, 2.15f, 0.09f}, FrameBone);
    TMsMesh chains{"Chains", IronMaterial, {}, {}, {}};
    for (float x : {-0.6f, 0.6f})
        AddBox(chains, {x - 0.025f, 1.45f, -0.025f}, {x + 0.025f, 1.95f, 0.025f}, ChainsBone);
    TMsMesh board{"Board", BoardMaterial, {}, {}, {}};
    AddBox(board, {-0.8f, 0.65f, -0.05f}, {0.8f, 1.45f, 0.05f}, BoardBone);
    model.Meshes = {frame, chains, board};

    TMsMaterial wood{"SignBoard",
                     {0.6f, 0.6f, 0.6f, 1},
                     {0.9f, 0.9f, 0.9f, 1},
                     {0.05f, 0.05f, 0.05f, 1},
                     {0, 0, 0, 1},
                     0,
                     1,
                     mapFile};
    TMsMaterial iron{"Iron",
                     {0.12f, 0.12f, 0.13f, 1},
                     {0.25f, 0.26f, 0.28f, 1},
                     {0.12f, 0.12f, 0.12f, 1},
                     {0, 0, 0, 1},
                     0,
                     1,
                     ""};
    model.Materials = {wood, iron};

    const std::vector<TMsKey> still = {{1, {0, 0, 0}}};
    // The chains hang from the middle of the crossbar, the board from the chains' lower ends.
    model.Bones.push_back({"Frame", "", {0, 0, 0}, {0, 0, 0}, still, still});
    model.Bones.push_back({"Chains", "Frame", {0, 1.95f, 0}, {0, 0, 0}, still, Swing(0.2f, 0)});
    model.Bones.push_back({"Board", "Chains", {0, -0.5f, 0}, {0, 0, 0}, still, Swing(0.07f, 0.6f)});
    return model;
}
