#pragma once
// Reading GL's matrices back as floats.
#include <array>

enum TGLMatrixKind { GLMatrixProjection, GLMatrixModelView };

std::array<float, 16> ReadGLMatrix(TGLMatrixKind kind);
