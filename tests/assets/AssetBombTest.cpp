// Assets a few kilobytes in a package that once took minutes or gigabytes to load. They are
// built here, at full size; this executable's time limit is what a slow reader fails.
#include "assets/TexturesDecode.h"
#include "assets/gl3ds.h"
#include "common/Stream.h"
#include "tests/assets/MeshBytes.h"
#include "tests/support/ImageBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace meshbytes;

namespace {

// "mat0042": every name as long as every other, so that no comparison stops at the length.
std::string MaterialName(uint32_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "mat%04u", i);
    return name;
}

} // namespace

// 10,000 materials and 4 million material groups on one triangle: each group finds its
// material by name, letter case aside, as the group before it did.
TEST(AssetBombTest, MillionsOfMaterialGroupsFindTheirMaterialsByName) {
    constexpr uint32_t Materials = 10000;
    constexpr uint32_t Groups = 4000000;
    std::string materials;
    for (uint32_t i = 0; i < Materials; ++i) materials += Material(MaterialName(i));

    // The face list holds one face and the groups; built in place, it is 72 MB.
    constexpr uint32_t GroupSize = 6 + 8 + 2 + 2;
    const std::string face = U16(1) + U16(0) + U16(1) + U16(2) + U16(0);
    std::string faces =
        U16(0x4120) + U32(static_cast<uint32_t>(6 + face.size()) + Groups * GroupSize);
    faces.reserve(faces.size() + face.size() + size_t{Groups} * GroupSize);
    faces += face;
    uint32_t last = 0;
    for (uint32_t g = 0; g < Groups; ++g) {
        last = static_cast<uint32_t>((uint64_t{g} * 7919) % Materials);
        std::string name = MaterialName(last);
        name[0] = 'M';
        faces += U16(0x4130) + U32(GroupSize) + Str(name) + U16(1) + U16(0);
    }
    const std::string bytes =
        File(materials + Object("Bomb", Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces));

    const TAll3DSMesh model = Load3DS(bytes);
    ASSERT_EQ(model.MaterialCount, Materials);
    const T3DSMesh& mesh = model.Meshes.at(0);
    EXPECT_EQ(mesh.MaterialNames.size(), size_t{Groups});
    ASSERT_EQ(mesh.FaceMaterials.size(), 1u);
    EXPECT_EQ(mesh.FaceMaterials[0], static_cast<int16_t>(last + 1));
}

// Images whose pixels would not fit what is left of a scene's texture budget are refused
// from their headers, before their pixels are decoded: eight 1-bit 8192 x 8192 bitmaps
// (8 MB each, a few kilobytes packed) would otherwise take 1.6 GB decoded, and a run-length
// Targa of 20 KB 256 MB.
TEST(AssetBombTest, ImagesBeyondTheBudgetAreRefusedFromTheirHeaders) {
    constexpr int32_t Side = 8192;
    // A 1-bit bitmap: two palette entries, then rows of 1024 bytes.
    std::string bitmap = "BM";
    PutLittleEndian(bitmap, 62 + 1024u * Side, 4);
    PutLittleEndian(bitmap, 0, 4);
    PutLittleEndian(bitmap, 62, 4);
    PutLittleEndian(bitmap, 40, 4);
    PutLittleEndian(bitmap, Side, 4);
    PutLittleEndian(bitmap, Side, 4);
    PutLittleEndian(bitmap, 1, 2);
    PutLittleEndian(bitmap, 1, 2);
    bitmap.resize(54, '\0');
    bitmap += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    bitmap.resize(bitmap.size() + 1024u * Side, '\x55');

    // A run-length Targa: runs of 128 pixels of one colour.
    std::string targa = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLittleEndian(targa, Side, 2);
    PutLittleEndian(targa, Side, 2);
    targa += {32, 8};
    for (int run = 0; run < Side * Side / 128; ++run) targa += "\xFF\x10\x20\x30\xFF";

    const uint64_t bitmapBytes = uint64_t{Side} * 3 * Side;
    const uint64_t targaBytes = uint64_t{Side} * 4 * Side;
    const struct {
        const char* Name;
        const std::string& Bytes;
        TImageDecode (*Decode)(std::span<const uint8_t>, uint64_t);
        uint64_t Budget;
    } cases[] = {
        // What is left of the scene's budget after five of the bitmaps.
        {"bitmap", bitmap, DecodeBMP, SceneTextureBudget - 5 * bitmapBytes},
        {"targa", targa, DecodeTGA, targaBytes - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto* data = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        const TImageDecode d = c.Decode({data, c.Bytes.size()}, c.Budget);
        EXPECT_FALSE(d.Ok);
        EXPECT_TRUE(d.OverBudget);
        EXPECT_TRUE(d.Image.Pixels.empty());
        EXPECT_NE(d.Detail.find("8192 x 8192"), std::string::npos) << d.Detail;
    }
}
