// The importers against files as authors have them, made here with Qt's image writers,
// libsndfile and model text: what each stores, and that the player's own readers take it.
#include "assets/TexturesDecode.h"
#include "assets/gl3ds.h"
#include "common/Stream.h"
#include "import/AssetImport.h"
#include "package/DataFile.h"
#include "sound/soundWav.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to import it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 is passed to every format; for PNG it only sets compression effort, so the
    // decoded pixels stay exact, while JPEG still changes them slightly, which is why the JPEG
    // case checks with a tolerance.
    EXPECT_TRUE(image.save(&buffer, format, 100)) << format;
    return bytes.toStdString();
}

// A 3 x 2 picture: red at the top left, the rest blue; translucent gives the red half alpha.
QImage Picture(bool translucent) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    image.setPixel(0, 0, qRgba(255, 0, 0, translucent ? 128 : 255));
    return image;
}

// Half a second of a 440 Hz tone in the given libsndfile format.
std::string Tone(int format, int channels, int rate = 22050) {
    // The process id keeps parallel test processes from writing the same temporary file; the file
    // is read back and removed before returning, so only its bytes survive.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("vrw-tone-" + std::to_string(::getpid()) + ".snd");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // On failure the tone is an empty string, so the case's file is written empty and its import
    // fails instead of the test crashing.
    if (!file) return "";
    // Interleaved samples for half a second: at 22050 Hz in stereo that is 11025 frames, 22050
    // shorts.
    std::vector<short> samples(static_cast<size_t>(rate / 2 * channels));
    // i / channels is the frame index, so every channel of a frame gets the same sample; with two
    // channels, i = 6 and i = 7 both use frame 3.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(
            8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i / channels) / rate));
    // Counts frames, not samples: rate / 2 frames fill the whole buffer for any channel count.
    sf_writef_short(file, samples.data(), rate / 2);
    sf_close(file);
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::filesystem::remove(path);
    return std::string(bytes.begin(), bytes.end());
}

const char* const TexturedCubeObj = "mtllib cube.mtl\n"
                                    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                    "usemtl Wood\nf 1/1 2/2 3/3 4/4\n";
const char* const CubeMtl = "newmtl Wood\nKd 1 0.5 0\nmap_Kd Textures\\Wood.PNG\n";

// One triangle in glTF 2.0, its buffer inside the file as a data URI.
std::string TriangleGltf() {
    QByteArray buffer;
    // Nine floats of four bytes each make the 36 bytes that the bufferView and buffer declare.
    for (float f : {0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 3.f, 0.f})
        buffer.append(reinterpret_cast<const char*>(&f), 4);
    const std::string uri =
        "data:application/octet-stream;base64," + buffer.toBase64().toStdString();
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
      "nodes":[{"mesh":0,"translation":[0,0,5]}],
      "meshes":[{"name":"tri","primitives":[{"attributes":{"POSITION":0}}]}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",
                    "min":[0,0,0],"max":[2,3,0]}],
      "bufferViews":[{"buffer":0,"byteLength":36}],
      "buffers":[{"byteLength":36,"uri":")" +
           uri + R"("}]})";
}

// A strip of 70,000 distinct vertices: more than one 3DS object holds.
std::string LongStripPly() {
    // 70,000 is above 65,535, so the importer has to divide the mesh into two 3DS objects.
    const int vertices = 70000;
    std::ostringstream out;
    out << "ply\nformat ascii 1.0\nelement vertex " << vertices
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << vertices - 2
        << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < vertices; ++i)
        out << static_cast<float>(i) * 0.001f << ' ' << (i % 2) << " 0\n";
    // Each face joins three consecutive vertices, giving 70,000 - 2 = 69,998 triangles.
    for (int i = 0; i + 2 < vertices; ++i) out << "3 " << i << ' ' << i + 1 << ' ' << i + 2 << '\n';
    return out.str();
}

// Holds either the entries an import produced or the text of its refusal; the test loop fills
// exactly one of the two.
struct TResult {
    std::vector<TImportedEntry> Entries;
    std::string Refusal;
    // Folder and name are compared exactly, so the checks below also test that the importer
    // lower-cases names such as "wall.PNG" to "wall.tga".
    const TImportedEntry* Find(const std::string& folder, const std::string& name) const {
        for (const TImportedEntry& e : Entries)
            if (e.Folder == folder && e.Name == name) return &e;
        return nullptr;
    }
};

TImageDecode Targa(const TImportedEntry* entry) {
    // A missing entry decodes to a default result, so a check's ASSERT on Ok fails cleanly instead
    // of dereferencing null.
    return entry ? DecodeTGA(entry->Bytes) : TImageDecode{};
}

TAll3DSMesh Model(const TImportedEntry* entry) {
    TAll3DSMesh model;
    if (!entry) return model;
    // The format comes from the entry's name, the same way the player picks it.
    model.Format = TAll3DSMesh::FormatOf(entry->Name);
    TMemoryStream stream(entry->Bytes);
    model.LoadModel(stream);
    return model;
}

// One import scenario: the file to create, the kind to import it as, and what must come out.
struct TCase {
    const char* Name;
    TImportKind Kind;
    const char* File; // imported
    // Writes the file and what lies beside it into the folder.
    std::function<void(const TTempDir&)> Make;
    // Empty: the import succeeds and Check looks at what it made; else a part of the refusal.
    const char* Refused;
    std::function<void(const TResult&)> Check;
};

// Grouped by kind: textures, meshes, sounds, then music.
const TCase Cases[] = {
    {"a PNG with alpha becomes a 32-bit Targa image, upright", TImportKind::Texture, "leaf.png",
     [](const TTempDir& d) { WriteFile(d / "leaf.png", Encoded(Picture(true), "PNG")); }, "",
     [](const TResult& r) {
         ASSERT_EQ(r.Entries.size(), 1u);
         const TImageDecode image = Targa(r.Find("textures", "leaf.tga"));
         ASSERT_TRUE(image.Ok) << image.Detail;
         EXPECT_EQ(image.Image.Format, TPixelFormat::RGBA);
         EXPECT_EQ(image.Image.Width, 3);
         // Picture puts red at (0, 0) of a two-row image, so with rows counted from the bottom it
         // is row 1.
         EXPECT_EQ(image.Image.Height, 2);
         // Rows count from the bottom: the top left is row 1.
         const uint8_t* red = image.Image.PixelAt(0, 1);
         EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 128}));
         const uint8_t* blue = image.Image.PixelAt(0, 0);
         EXPECT_EQ(std::vector<int>(blue, blue + 4), (std::vector<int>{0, 0, 255, 255}));
     }},
    {"a PNG whose alpha is all opaque becomes 24-bit", TImportKind::Texture, "wall.PNG",
     [](const TTempDir& d) { WriteFile(d / "wall.PNG", Encoded(Picture(false), "PNG")); }, "",
     [](const TResult& r) {
         const TImageDecode image = Targa(r.Find("textures", "wall.tga"));
         ASSERT_TRUE(image.Ok);
         EXPECT_EQ(image.Image.Format, TPixelFormat::RGB);
     }},
    {"a JPEG becomes a 24-bit Targa image", TImportKind::Texture, "photo.jpg",
     [](const TTempDir& d) {
         QImage image(16, 8, QImage::Format_RGB32);
         image.fill(qRgb(200, 30, 40));
         WriteFile(d / "photo.jpg", Encoded(image, "JPEG"));
     },
     "",
     [](const TResult& r) {
         const TImageDecode image = Targa(r.Find("textures", "photo.tga"));
         ASSERT_TRUE(image.Ok);
         EXPECT_EQ(image.Image.Format, TPixelFormat::RGB);
         EXPECT_EQ(image.Image.Width, 16);
         EXPECT_NEAR(image.Image.PixelAt(5, 5)[0], 200, 4);
     }},
    {"a WebP image is read", TImportKind::Texture, "moss.webp",
     [](const TTempDir& d) { WriteFile(d / "moss.webp", Encoded(Picture(false), "WEBP")); }, "",
     [](const TResult& r) { EXPECT_TRUE(Targa(r.Find("textures", "moss.tga")).Ok); }},
    {"an image wider than the player takes is refused", TImportKind::Texture, "wide.png",
     [](const TTempDir& d) {
         // One pixel over the limit; the refusal text expects this width as 8193.
         QImage image(MaxImageSide + 1, 1, QImage::Format_RGB32);
         image.fill(0);
         WriteFile(d / "wide.png", Encoded(image, "PNG"));
     },
     "8193 x 1 pixels; the player takes at most 8192", nullptr},
    {"a damaged image is refused", TImportKind::Texture, "broken.png",
     [](const TTempDir& d) { WriteFile(d / "broken.png", "\x89PNG\r\n\x1a\n not really"); },
     "Cannot import \"broken.png\": it is no image", nullptr},

    {"an OBJ brings its material and texture", TImportKind::Mesh, "cube.obj",
     [](const TTempDir& d) {
         WriteFile(d / "cube.obj", TexturedCubeObj);
         WriteFile(d / "cube.mtl", CubeMtl);
         std::filesystem::create_directory(d / "textures");
         WriteFile(d / "textures/wood.png", Encoded(Picture(false), "PNG"));
     },
     "",
     [](const TResult& r) {
         ASSERT_EQ(r.Entries.size(), 2u);
         EXPECT_EQ(r.Entries[0].Name, "cube.3ds");
         // The material names "Textures\\Wood.PNG" while the file on disk is textures/wood.png, so
         // this passes only if the lookup ignores case and accepts the backslash.
         EXPECT_TRUE(Targa(r.Find("textures", "wood.tga")).Ok);
         const TAll3DSMesh model = Model(r.Find("3ds", "cube.3ds"));
         // The four-vertex quad face is stored as two triangles.
         ASSERT_EQ(model.MeshCount, 1u);
         EXPECT_EQ(model.Meshes[0].VertexCount, 4);
         EXPECT_EQ(model.Meshes[0].TriangleCount(), 2);
         ASSERT_EQ(model.MaterialCount, 1u);
         // The material is read at index 1, the same index that FaceMaterials holds for both faces
         // below.
         const T3DSMaterial& wood = model.Materials[1];
         EXPECT_EQ(wood.Name, "Wood");
         EXPECT_TRUE(wood.HasTextureMap);
         // The map name has lost its directory and now carries the converted extension in lower
         // case.
         EXPECT_EQ(wood.MapFile, "wood.tga");
         EXPECT_NEAR(wood.Diffuse[1], 0.5f, 0.01f);
         // Every face is drawn with the material.
         EXPECT_EQ(model.Meshes[0].FaceMaterials, (std::vector<int16_t>{1, 1}));
         // The corner (1, 1) keeps its texture coordinate.
         bool found = false;
         // The vertex order is not fixed by the importer, so the corner is searched for by
         // position before its texture coordinate is compared.
         for (int v = 0; v < 4; ++v)
             if (model.Meshes[0].Vertices[v] == TVector3f{1, 1, 0})
                 found = model.Meshes[0].TexCoords[v] == TTexCoord{1, 1};
         EXPECT_TRUE(found);
     }},
    {"an OBJ whose texture is missing is refused, naming it", TImportKind::Mesh, "cube.obj",
     [](const TTempDir& d) {
         WriteFile(d / "cube.obj", TexturedCubeObj);
         WriteFile(d / "cube.mtl", CubeMtl);
     },
     "its texture \"Textures\\Wood.PNG\" is not in", nullptr},
    {"a glTF model is placed as its node says", TImportKind::Mesh, "tri.gltf",
     [](const TTempDir& d) { WriteFile(d / "tri.gltf", TriangleGltf()); }, "",
     [](const TResult& r) {
         const TAll3DSMesh model = Model(r.Find("3ds", "tri.3ds"));
         ASSERT_EQ(model.MeshCount, 1u);
         EXPECT_EQ(model.Meshes[0].TriangleCount(), 1);
         // The triangle's maximum (2, 3, 0) moved by the node's translation (0, 0, 5).
         EXPECT_EQ(model.BoxMax, (TVector3f{2, 3, 5}));
     }},
    {"a mesh over 65,535 vertices is split", TImportKind::Mesh, "strip.ply",
     [](const TTempDir& d) { WriteFile(d / "strip.ply", LongStripPly()); }, "",
     [](const TResult& r) {
         const TAll3DSMesh model = Model(r.Find("3ds", "strip.3ds"));
         ASSERT_EQ(model.MeshCount, 2u);
         // Splitting must neither drop nor duplicate faces: together the two objects hold all
         // 69,998.
         EXPECT_EQ(model.Meshes[0].TriangleCount() + model.Meshes[1].TriangleCount(), 69998);
         EXPECT_LE(model.Meshes[0].VertexCount, 65535);
     }},
    {"a model file that is not one is refused", TImportKind::Mesh, "junk.obj",
     [](const TTempDir& d) { WriteFile(d / "junk.obj", "f 7 8 9\nthis is no model\n"); },
     "Cannot import \"junk.obj\"", nullptr},
    {"a 3DS file the player refuses is refused with its reason", TImportKind::Mesh, "bad.3ds",
     [](const TTempDir& d) {
         // Six bytes that the player's 3DS reader rejects; the refusal must pass on that reader's
         // reason.
         WriteFile(d / "bad.3ds", std::string("\x4D\x4D\x02\x00\x00\x00", 6));
     },
     "less than its own header", nullptr},

    {"Ogg Vorbis becomes 16-bit WAV at its rate", TImportKind::Sound, "wind.ogg",
     [](const TTempDir& d) {
         WriteFile(d / "wind.ogg", Tone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2));
     },
     "",
     [](const TResult& r) {
         const TImportedEntry* wav = r.Find("soundfx", "wind.wav");
         ASSERT_NE(wav, nullptr);
         const TWavData data = LoadWavBytes(wav->Bytes);
         EXPECT_EQ(data.Format, WavFormatStereo16);
         EXPECT_EQ(data.Rate, 22050);
         // Stereo 16-bit is 4 bytes a frame, 11025 × 4 = 44100 bytes, allowed to differ by up to
         // 4096.
         EXPECT_NEAR(data.Size(), 22050 / 2 * 4, 4096);
     }},
    {"FLAC becomes 16-bit WAV", TImportKind::Sound, "bell.flac",
     [](const TTempDir& d) {
         WriteFile(d / "bell.flac", Tone(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1));
     },
     "",
     [](const TResult& r) {
         ASSERT_NE(r.Find("soundfx", "bell.wav"), nullptr);
         // The sound import yields a single entry, so entry 0 is the WAV found above.
         EXPECT_EQ(LoadWavBytes(r.Entries[0].Bytes).Format, WavFormatMono16);
     }},
    {"24-bit AIFF becomes 16-bit WAV", TImportKind::Sound, "drip.aiff",
     [](const TTempDir& d) {
         WriteFile(d / "drip.aiff", Tone(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1));
     },
     "", [](const TResult& r) { EXPECT_NE(r.Find("soundfx", "drip.wav"), nullptr); }},
    {"six channels are mixed down to one", TImportKind::Sound, "room.wav",
     [](const TTempDir& d) { WriteFile(d / "room.wav", Tone(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 6)); },
     "",
     [](const TResult& r) {
         const TWavData data = LoadWavBytes(r.Find("soundfx", "room.wav")->Bytes);
         EXPECT_EQ(data.Format, WavFormatMono16);
         // Six float channels mixed to one 16-bit channel: 11025 frames × 2 bytes = 22050 bytes.
         EXPECT_EQ(data.Size(), 22050 / 2 * 2);
     }},
    {"a damaged sound is refused", TImportKind::Sound, "broken.ogg",
     [](const TTempDir& d) { WriteFile(d / "broken.ogg", "OggS and nothing else"); },
     "Cannot import \"broken.ogg\"", nullptr},
    {"a file that is not there is refused", TImportKind::Sound, "gone.wav", [](const TTempDir&) {},
     "Cannot import \"gone.wav\"", nullptr},

    {"music keeps Ogg Vorbis as it is", TImportKind::Music, "theme.OGG",
     [](const TTempDir& d) {
         WriteFile(d / "theme.OGG", Tone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2));
     },
     "",
     [](const TResult& r) {
         // The bytes are kept, but the extension is lower-cased in the stored name.
         const TImportedEntry* ogg = r.Find("music", "theme.ogg");
         ASSERT_NE(ogg, nullptr);
         // "OggS" at the start shows the stream was copied rather than re-encoded.
         EXPECT_EQ(std::string(ogg->Bytes.begin(), ogg->Bytes.begin() + 4), "OggS");
     }},
    {"music in other formats becomes WAV", TImportKind::Music, "theme.flac",
     [](const TTempDir& d) {
         WriteFile(d / "theme.flac", Tone(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2));
     },
     "", [](const TResult& r) { EXPECT_NE(r.Find("music", "theme.wav"), nullptr); }},
};

TEST(ImportTest, EachFileBecomesWhatThePlayerReadsOrIsRefusedWithTheReason) {
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        // A fresh directory per case keeps files from one case out of the next, which matters
        // because two cases both import cube.obj.
        c.Make(dir);
        TResult result;
        try {
            result.Entries = ImportFile(c.Kind, dir / c.File);
        } catch (const EImportRefused& e) {
            result.Refusal = e.what();
        }
        // Refused is never null in the table, only empty for the success cases, so dereferencing
        // it tests whether the string is empty.
        if (*c.Refused) {
            EXPECT_NE(result.Refusal.find(c.Refused), std::string::npos) << result.Refusal;
            // A refused import must also produce no entries.
            EXPECT_TRUE(result.Entries.empty());
        } else {
            // ASSERT stops this case here so Check never runs on a failed import.
            ASSERT_EQ(result.Refusal, "");
            c.Check(result);
        }
    }
}

TEST(ImportTest, StoringReplacesTheEntryOfTheSameNameAndAnUnstorableNameStoresNothing) {
    TTempDir dir;
    const std::string path = dir / "game.vrw";
    {
        // Written in its own block so this package is destroyed and the file is done before the
        // second TDataFile opens the same path.
        TDataFile package(path);
        TMemoryStream old(std::string("old"));
        package.WriteEntry("textures", "Wall.TGA", old);
    }
    TDataFile package(path);
    // The new name differs from "Wall.TGA" only in case, yet it must replace that entry, leaving
    // one name in the folder.
    StoreImport(package, {{"textures", "wall.tga", {1, 2}}});
    std::vector<std::string> names;
    package.ListEntries("textures", names);
    EXPECT_EQ(names, std::vector<std::string>{"wall.tga"});

    // The texture name is 37 + 4 = 41 characters; the valid "m.3ds" entry comes first.
    const std::vector<TImportedEntry> tooLong{{"3ds", "m.3ds", {1}},
                                              {"textures", std::string(37, 'x') + ".tga", {1}}};
    EXPECT_THROW(StoreImport(package, tooLong), EImportRefused);
    // The earlier, valid entry must not be stored either: a refusal stores nothing from the list.
    EXPECT_FALSE(package.EntryExists("3ds", "m.3ds"));
}

} // namespace
