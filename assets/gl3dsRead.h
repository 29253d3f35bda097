#pragma once
// What the two model readers share: refusing a damaged model, the range every kept number
// must lie in, and the bounding box.
#include "assets/gl3ds.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

[[noreturn]] void RefuseModel(const std::string& why);

// Finite and within MaxModelNumber.
bool InModelRange(float value);

// BoxMin and BoxMax: from the origin, widened by every vertex a drawn mesh's triangles use.
void ComputeBoundingBox(TAll3DSMesh& model);

// The readers, run by LoadModel on an emptied model.
void Read3DS(TAll3DSMesh& model, std::span<const uint8_t> bytes);
void ReadMilkShape(TAll3DSMesh& model, std::string_view text);
