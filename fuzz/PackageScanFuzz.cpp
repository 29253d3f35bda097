// Placeholder so that the fuzz build configures; the package scan fuzzer replaces it.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
