#include "assets/Textures.h"

#include "log/Logger.h"
#include "xml/Strlib.h"

#include "render/GLSubset.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* BmpCaption = "BMP Unit";
constexpr const char* LogSource = "textures";

void DefaultMessageBox(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    Log(text, caption);
}

TMessageBoxHook MessageBoxHook = DefaultMessageBox;
uint64_t BudgetLeft = SceneTextureBudget;

// Takes a decoded image's bytes from the budget; one over it is logged and leaves no texture.
bool WithinBudget(const TImageDecode& d, const std::string& name) {
    if (d.OverBudget) {
        Log("texture " + (name.empty() ? std::string() : "\"" + name + "\" ") +
                "is drawn untextured, beyond the scene's texture memory: " + d.Detail,
            LogSource);
        return false;
    }
    if (d.Ok) BudgetLeft -= std::min<uint64_t>(BudgetLeft, d.Image.Pixels.size());
    return true;
}

// The readers take bytes: the rest of the stream from its position.
std::vector<uint8_t> RestOfStream(TStream& stream) {
    int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(left > 0 ? left : 0));
    bytes.resize(
        static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    return bytes;
}

void LoadBMP(TStream& stream, uint32_t& textureId, const std::string& name) {
    TImageDecode d = DecodeBMP(RestOfStream(stream), BudgetLeft);
    if (!WithinBudget(d, name)) return;
    if (!d.Ok) {
        // The box says what the player may understand; the log says where the data is wrong.
        Log(d.Detail, LogSource);
        MessageBoxHook(d.Message, BmpCaption);
        return;
    }
    textureId = CreateTexture(d.Image);
}

void LoadTGA(TStream& stream, uint32_t& textureId, const std::string& name) {
    Log("start load tga", LogSource);
    TImageDecode d = DecodeTGA(RestOfStream(stream), BudgetLeft);
    if (!WithinBudget(d, name)) return;
    if (!d.Ok) {
        Log(d.Detail, LogSource);
        return;
    }
    textureId = CreateTexture(d.Image);
    Log("done load tga", LogSource);
}

} // namespace

uint32_t GLPixelFormat(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::RGB:
        return GLPixelRGB;
    case TPixelFormat::RGBA:
        return GLPixelRGBA;
    case TPixelFormat::BGR:
        return GLPixelBGR;
    }
    return GLPixelRGB;
}

uint32_t CreateTexture(int32_t width, int32_t height, uint32_t pixelFormat, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, pixelFormat == GLPixelRGBA ? 4 : 3, width, height, pixelFormat,
                      GL_UNSIGNED_BYTE, pixels);
    return id;
}

uint32_t CreateTexture(const TImage& image) {
    // Decoded rows are padded to 4 bytes; other code (the font, say) may have changed the
    // alignment, so it is set for this upload only.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    uint32_t id =
        CreateTexture(image.Width, image.Height, GLPixelFormat(image.Format), image.Pixels.data());
    glPopClientAttrib();
    return id;
}

void LoadTexture(const std::string& extension, TStream& stream, uint32_t& textureId,
                 const std::string& name) {
    const std::string ext = UpperCase(extension);
    if (ext == ".BMP") LoadBMP(stream, textureId, name);
    if (ext == ".TGA") LoadTGA(stream, textureId, name);
    if (ext == ".FNT") LoadTGA(stream, textureId, name);
    // Other images were stored as they came (an import of old did not convert them): say
    // so rather than leave the texture blank without a word.
    if (ext != ".BMP" && ext != ".TGA" && ext != ".FNT")
        Log("no image reader for \"" + extension + "\": textures are BMP or TGA images",
            LogSource);
}

void StartTextureBudget(uint64_t bytes) {
    BudgetLeft = bytes;
}

uint64_t TextureBudgetLeft() {
    return BudgetLeft;
}

void SetTexturesMessageBox(TMessageBoxHook hook) {
    MessageBoxHook = hook ? hook : DefaultMessageBox;
}
