// The loading path without OpenGL: package bytes in; every entry read through the store with
// its folder's size limit, then handed to the reader of its kind (documents, images, sounds,
// meshes), and the game checked as a whole the way "vrw check" does. Run with an RSS limit
// of 1 GB: no input of any size may take more.
#include "assets/TexturesDecode.h"
#include "common/Errors.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/MeshFuzzCheck.h"
#include "package/DataFile.h"
#include "sound/soundWav.h"
#include "tools/vrw/GameCheck.h"
#include "xml/XMLReader.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchPath() {
    static const std::string path = FuzzScratchPath("vrwloadfuzz");
    return path;
}

bool EndsWith(const std::string& name, const char* suffix) {
    const std::string folded = FoldEntryName(name);
    const std::string s = suffix;
    return folded.size() >= s.size() && folded.compare(folded.size() - s.size(), s.size(), s) == 0;
}

void ParseEntry(const TEntryInfo& e, const std::vector<uint8_t>& bytes) {
    const std::span<const uint8_t> view(bytes.data(), bytes.size());
    if (EndsWith(e.Name, ".xml") || EndsWith(e.Name, ".fnt")) {
        TXMLStringReader(std::string(bytes.begin(), bytes.end())).Parse();
    } else if (EndsWith(e.Name, ".bmp")) {
        DecodeBMP(view);
    } else if (EndsWith(e.Name, ".tga")) {
        DecodeTGA(view);
    } else if (EndsWith(e.Name, ".wav")) {
        LoadWavBytes(view);
    } else if (EndsWith(e.Name, ".3ds")) {
        meshfuzz::LoadAndCheck(bytes.data(), bytes.size(), Format3DS);
    } else if (EndsWith(e.Name, ".txt")) {
        meshfuzz::LoadAndCheck(bytes.data(), bytes.size(), FormatMilkShape);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchPath();
    WriteFileBytes(path, std::vector<uint8_t>(data, data + size));
    try {
        TDataFile package(path);
        for (const TEntryInfo& e : package.Entries()) {
            try {
                TMemoryStream content;
                package.ReadRecord(e, content);
                ParseEntry(e, content.Data());
            } catch (const EVrwError&) {
                // A refused entry leaves the rest of the game to be read.
            }
        }
        CheckGame(package);
    } catch (const EVrwError&) {
        // Every refusal is one of the kit's errors; anything else escapes and is a finding.
    }
    unlink(path.c_str());
    return 0;
}
