// Reads arbitrary bytes as a MilkShape ASCII model; see MeshFuzzCheck.h for what must hold.
#include "fuzz/MeshFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    meshfuzz::LoadAndCheck(data, size, FormatMilkShape);
    return 0;
}
