// Reads arbitrary bytes as a 3DS model; see MeshFuzzCheck.h for what must hold.
#include "fuzz/MeshFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    meshfuzz::LoadAndCheck(data, size, Format3DS);
    return 0;
}
