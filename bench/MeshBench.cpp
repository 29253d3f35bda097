// Loading and drawing a model of 20,000 triangles in the headless GL context (Mesa's
// llvmpipe, drawing on the calling thread), in both formats, with the counter "triangles/s".
// Drawing is measured both ways the model can send its triangles: one immediate-mode primitive per
// triangle (the reference) and one vertex-array draw per material run (the default).
#include "assets/gl3ds.h"
#include "assets/vrender.h"
#include "package/DataFile.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageBytes.h"
#include "tests/support/TempDir.h"
#include "tools/gen/MeshWriter.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A sphere of Rings x Segments quads, 20,000 triangles, in four bands of latitude, each its
// own textured material.
constexpr int Rings = 100;
constexpr int Segments = 100;
constexpr int Triangles = Rings * Segments * 2;
constexpr int Bands = 4;
constexpr float Pi = 3.14159265358979f;

TVec3 SpherePoint(int ring, int segment) {
    const float a = Pi * static_cast<float>(ring) / Rings;
    const float b = 2 * Pi * static_cast<float>(segment) / Segments;
    return {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)};
}

TVec2 SphereUv(int ring, int segment) {
    return {static_cast<float>(segment) / Segments, static_cast<float>(ring) / Rings};
}

// The sphere's triangles, two per quad, ring by ring; the vertices are numbered ring by
// ring, Segments + 1 to a ring (the seam twice, for its texture coordinates).
std::vector<std::array<uint16_t, 3>> SphereTriangles() {
    auto vertex = [](int ring, int segment) {
        return static_cast<uint16_t>(ring * (Segments + 1) + segment);
    };
    std::vector<std::array<uint16_t, 3>> triangles;
    for (int r = 0; r < Rings; ++r) {
        for (int s = 0; s < Segments; ++s) {
            triangles.push_back({vertex(r, s), vertex(r, s + 1), vertex(r + 1, s + 1)});
            triangles.push_back({vertex(r, s), vertex(r + 1, s + 1), vertex(r + 1, s)});
        }
    }
    return triangles;
}

std::string BandName(int band) {
    return "Band" + std::to_string(band);
}

std::string Sphere3ds() {
    T3dsModel model;
    T3dsObject o;
    o.Name = "Sphere";
    for (int r = 0; r <= Rings; ++r) {
        for (int s = 0; s <= Segments; ++s) {
            o.Vertices.push_back(SpherePoint(r, s));
            o.TexCoords.push_back(SphereUv(r, s));
        }
    }
    for (int band = 0; band < Bands; ++band) {
        model.Materials.push_back(
            {BandName(band), {200, 200, 200}, {220, 180, 140}, {20, 20, 20}, "band.bmp"});
        o.Groups.push_back({BandName(band), {}});
    }
    o.Faces = SphereTriangles();
    for (size_t f = 0; f < o.Faces.size(); ++f)
        o.Groups[f * Bands / o.Faces.size()].Faces.push_back(static_cast<uint16_t>(f));
    model.Objects.push_back(o);
    const std::vector<uint8_t> bytes = Encode3ds(model);
    return std::string(bytes.begin(), bytes.end());
}

// The same sphere as a MilkShape model, its upper half bound to a bone that swings.
std::string SphereMilkShape() {
    TMsModel model;
    model.Frames = 60;
    TMsMesh mesh{"Sphere", 0, {}, {}, {}};
    for (int r = 0; r <= Rings; ++r) {
        for (int s = 0; s <= Segments; ++s) {
            const TVec3 p = SpherePoint(r, s);
            mesh.Vertices.push_back({p, SphereUv(r, s), r < Rings / 2 ? 1 : 0});
            mesh.Normals.push_back(p);
        }
    }
    for (const auto& t : SphereTriangles()) mesh.Triangles.push_back({t, t});
    model.Meshes.push_back(mesh);
    model.Materials.push_back({"Skin",
                               {0.6f, 0.6f, 0.6f, 1},
                               {0.8f, 0.7f, 0.6f, 1},
                               {0.1f, 0.1f, 0.1f, 1},
                               {0, 0, 0, 1},
                               0,
                               1,
                               "band.bmp"});
    const std::vector<TMsKey> still = {{1, {0, 0, 0}}};
    model.Bones.push_back({"Body", "", {0, 0, 0}, {0, 0, 0}, still, still});
    model.Bones.push_back({"Head",
                           "Body",
                           {0, 0, 0},
                           {0, 0, 0},
                           still,
                           {{1, {0, 0, 0}}, {31, {0, 0, 0.5f}}, {61, {0, 0, 0}}}});
    return EncodeMilkShape(model);
}

TAll3DSMesh Load(const std::string& bytes, int32_t format) {
    TAll3DSMesh model;
    model.Format = format;
    TMemoryStream stream(bytes);
    model.LoadModel(stream);
    return model;
}

// The context and the scene state every drawing benchmark shares.
struct TScene {
    std::unique_ptr<TGLContext> GL;
    TTempDir Dir;
    std::unique_ptr<TDataFile> Package;

    TScene() {
        // llvmpipe rasterises on threads of its own, which other programs on a shared
        // machine slow down at random; on the calling thread, the time measured is all of
        // the drawing's work. LP_NUM_THREADS set outside still wins.
        setenv("LP_NUM_THREADS", "0", 0);
        GL = std::make_unique<TGLContext>();
        if (!GL->Ready()) return;
        Package = std::make_unique<TDataFile>(Dir / "bench.vrw");
        TMemoryStream image(BitmapBytes(64, 64, Checker({230, 200, 150}, {90, 60, 40}, 8)));
        Package->WriteEntry("textures", "band.bmp", image);
        glMatrixMode(GL_PROJECTION);
        glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 30);
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0, 0, -5);
        glRotatef(20, 1, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glFrontFace(GL_CW);
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

void SetTriangleRate(benchmark::State& state) {
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Triangles, benchmark::Counter::kIsRate);
}

void LoadModel(benchmark::State& state, int32_t format) {
    const std::string bytes = format == Format3DS ? Sphere3ds() : SphereMilkShape();
    for (auto _ : state) {
        TAll3DSMesh model = Load(bytes, format);
        benchmark::DoNotOptimize(model.Meshes.data());
    }
    SetTriangleRate(state);
}

void DrawModel(benchmark::State& state, int32_t format, TMeshDrawPath path) {
    TScene& scene = Scene();
    if (!scene.GL->Ready()) {
        state.SkipWithError(scene.GL->Error().c_str());
        return;
    }
    TAll3DSMesh model = Load(format == Format3DS ? Sphere3ds() : SphereMilkShape(), format);
    PreloadMaterials(model, *scene.Package);
    SetMeshDrawPath(path);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        model.AdvanceAnimation();
        model.DrawModel();
        // Until the picture is done: llvmpipe draws on threads of its own.
        glFinish();
    }
    SetTriangleRate(state);
}

} // namespace

BENCHMARK_CAPTURE(LoadModel, 3DS, Format3DS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadModel, MilkShape, FormatMilkShape)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawModel, 3DS_PerTriangle, Format3DS, TMeshDrawPath::PerTriangle)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawModel, 3DS_MaterialRuns, Format3DS, TMeshDrawPath::MaterialRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawModel, MilkShape_PerTriangle, FormatMilkShape, TMeshDrawPath::PerTriangle)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawModel, MilkShape_MaterialRuns, FormatMilkShape, TMeshDrawPath::MaterialRuns)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
