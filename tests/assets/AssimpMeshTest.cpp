// The 3DS reader against a reader nobody here wrote: assimp (Debian's assimp-utils) writes
// 3DS files from models made in the test, and reports counts and extent for them and for the
// demo's crate. Our reader must find the same vertices, faces and box.
#include "assets/gl3ds.h"
#include "common/Stream.h"
#include "tests/assets/MeshBytes.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct TAssimpInfo {
    int Vertices = -1;
    int Faces = -1;
    TVector3f Min{}, Max{};
};

// What "assimp info" prints for a file: the totals over its meshes and the extent of the
// scene. assimp turns 3DS files upright (z up becomes y up), so a file's (x, y, z) shows as
// (x, z, -y); the box is turned back here.
bool AssimpInfo(const std::string& path, TAssimpInfo& info) {
    const TToolRun run = RunTool(Assimp + " info " + Quoted(path) + " 2>/dev/null");
    if (run.Status != 0) return false;
    std::istringstream in(run.Output);
    TVector3f lo{}, hi{};
    int points = 0;
    for (std::string line; std::getline(in, line);) {
        float a, b, c;
        if (line.rfind("Vertices:", 0) == 0) info.Vertices = std::stoi(line.substr(9));
        if (line.rfind("Faces:", 0) == 0) info.Faces = std::stoi(line.substr(6));
        if (std::sscanf(line.c_str(), "Minimum point (%f %f %f)", &a, &b, &c) == 3) {
            lo = {a, b, c};
            ++points;
        }
        if (std::sscanf(line.c_str(), "Maximum point (%f %f %f)", &a, &b, &c) == 3) {
            hi = {a, b, c};
            ++points;
        }
    }
    info.Min = {lo[0], -hi[2], lo[1]};
    info.Max = {hi[0], -lo[2], hi[1]};
    return points == 2;
}

TAll3DSMesh ReadOurs(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return meshbytes::Load3DS(std::string(bytes.begin(), bytes.end()));
}

// Our counts and box against assimp's; our box also always holds the origin.
void ExpectSameModel(const TAll3DSMesh& ours, const TAssimpInfo& theirs) {
    int vertices = 0, faces = 0;
    for (const T3DSMesh& mesh : ours.Meshes) {
        vertices += mesh.VertexCount;
        faces += mesh.TriangleCount();
    }
    EXPECT_EQ(vertices, theirs.Vertices);
    EXPECT_EQ(faces, theirs.Faces);
    for (int k = 0; k < 3; ++k) {
        // assimp prints six decimals.
        EXPECT_NEAR(ours.BoxMin[k], std::min(0.0f, theirs.Min[k]), 2e-6f) << "axis " << k;
        EXPECT_NEAR(ours.BoxMax[k], std::max(0.0f, theirs.Max[k]), 2e-6f) << "axis " << k;
    }
}

// A torus around (0.5, -1, 2): wholly off the origin on two axes.
std::string TorusPly() {
    const int rings = 24, sides = 12;
    std::ostringstream out;
    out << "ply\nformat ascii 1.0\nelement vertex " << rings * sides
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        << rings * sides * 2 << "\nproperty list uchar int vertex_indices\nend_header\n";
    const double pi = 3.14159265358979;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const double a = 2 * pi * i / rings, b = 2 * pi * j / sides;
            out << (3 + std::cos(b)) * std::cos(a) + 0.5 << " "
                << (3 + std::cos(b)) * std::sin(a) - 1 << " " << std::sin(b) + 2 << "\n";
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const int p = i * sides + j, q = (i + 1) % rings * sides + j;
            const int s = i * sides + (j + 1) % sides,
                      t = (i + 1) % rings * sides + (j + 1) % sides;
            out << "3 " << p << " " << q << " " << t << "\n3 " << p << " " << t << " " << s << "\n";
        }
    }
    return out.str();
}

// A bent, textured grid of 8 x 5 quads.
std::string GridObj() {
    std::ostringstream out;
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x <= 8; ++x)
            out << "v " << x - 2.5 << " " << y * 0.75 << " " << 0.1 * x * x << "\n";
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x <= 8; ++x) out << "vt " << x / 8.0 << " " << y / 5.0 << "\n";
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int a = y * 9 + x + 1, b = a + 1, c = a + 10, d = a + 9;
            out << "f " << a << "/" << a << " " << b << "/" << b << " " << c << "/" << c << "\n";
            out << "f " << a << "/" << a << " " << c << "/" << c << " " << d << "/" << d << "\n";
        }
    }
    return out.str();
}

// Two objects, which become two named objects of the 3DS file.
const char* TwoObjectsObj = "o First\nv -1 -1 0\nv 1 -1 0\nv 1 1 0.5\nvt 0 0\nvt 1 0\nvt 1 1\n"
                            "f 1/1 2/2 3/3\no Second\nv 2 2 2\nv 3 2 2\nv 3 3 -2\nv 2 3 -2\n"
                            "f 4 5 6\nf 4 6 7\n";

} // namespace

TEST(AssimpMeshTest, FilesAssimpWritesReadTheSame) {
    if (!HaveProgram(Assimp)) GTEST_SKIP() << Assimp << " is not installed";
    const struct {
        const char* Name;
        std::string Source;
    } cases[] = {{"torus.ply", TorusPly()}, {"grid.obj", GridObj()}, {"two.obj", TwoObjectsObj}};
    TTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = dir / c.Name, file = dir / (std::string(c.Name) + ".3ds");
        std::ofstream(source) << c.Source;
        ASSERT_TRUE(RunCommand(Assimp + " export " + Quoted(source) + " " + Quoted(file) +
                               " >/dev/null 2>&1"));
        TAssimpInfo info;
        ASSERT_TRUE(AssimpInfo(file, info));
        ExpectSameModel(ReadOurs(file), info);
    }
}

TEST(AssimpMeshTest, AssimpReadsTheDemoCrateAsWeDo) {
    if (!HaveProgram(Assimp)) GTEST_SKIP() << Assimp << " is not installed";
    TTempDir dir;
    const std::string file = dir / "crate.3ds";
    WriteFileBytes(file, Encode3ds(CrateModel("crate.bmp")));
    TAssimpInfo info;
    ASSERT_TRUE(AssimpInfo(file, info));
    const TAll3DSMesh ours = ReadOurs(file);
    EXPECT_EQ(ours.Meshes[0].VertexCount, 72);
    ExpectSameModel(ours, info);
}
