#pragma once
// The fixed corpus on which the codec is measured: seven inputs of the kinds a game package
// holds, generated from fixed seeds so that every run, and every tool it is compared with,
// sees the same bytes.
#include <cstdint>
#include <string>
#include <vector>

struct TCorpusFile {
    std::string Name; // file name, also the benchmark's label
    std::vector<uint8_t> Bytes;
};

// English prose, about 256 KB.
std::vector<uint8_t> MakeCorpusText();
// A world document as the editor writes it: CR LF lines, two-space indentation, about 200 KB.
std::vector<uint8_t> MakeCorpusXml();
// A 24-bit BMP of 256 x 256 pixels: smooth gradients, a few shapes and some noise.
std::vector<uint8_t> MakeCorpusImage();
// Machine code, strings, pointer tables and a symbol table in the manner of an x86-64
// executable, 512 KB.
std::vector<uint8_t> MakeCorpusBinary();
// Uniformly random bytes, 128 KB.
std::vector<uint8_t> MakeCorpusRandom();
// A 512 x 512 brick texture as an uncompressed 24-bit TGA, as the generator writes them.
std::vector<uint8_t> MakeCorpusTga();
// The world document of a scene of 20,000 objects, written as the generator and the editor
// write it: the size at which the editor's saves are measured.
std::vector<uint8_t> MakeCorpusLargeWorld();

std::vector<TCorpusFile> MakeCorpus();
// Writes every corpus file into the folder, which must exist.
void WriteCorpus(const std::string& folder);
