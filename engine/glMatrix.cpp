/*
 * Reads the current GL projection or modelview matrix back as 16 column-major floats.
 */
#include "engine/glMatrix.h"

#include "render/GLSubset.h"

std::array<float, 16> ReadGLMatrix(TGLMatrixKind kind) {
    std::array<float, 16> m{};
    glGetFloatv(kind == GLMatrixProjection ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.data());
    return m;
}
