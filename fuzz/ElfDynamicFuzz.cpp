// Reads arbitrary bytes as an ELF file's dynamic section. A refusal must be EDamagedData; a
// reading must hold only names that lay in the bytes.
#include "common/Errors.h"
#include "export/SharedLibraries.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TElfDynamic dynamic = ReadElfDynamic(std::span<const uint8_t>(data, size));
        for (const std::string& name : dynamic.Needed) {
            if (name.size() >= size) {
                std::fprintf(stderr, "a name longer than the file\n");
                std::abort();
            }
        }
    } catch (const EDamagedData&) {
    }
    return 0;
}
