/*
 * Builds and applies an affine 4 by 4 transform: rotation and translation are set in place, two
 * transforms compose by an affine product, and vectors are rotated, translated or moved back by
 * the rotation's transpose and the negated translation.
 */
#include "engine/matrix.h"

#include <cmath>

void clsMatrix::LoadIdentity() {
    M.fill(0.0f);
    M[0] = M[5] = M[10] = M[15] = 1.0f;
}

void clsMatrix::Get(float values[16]) const {
    for (int i = 0; i < 16; ++i) values[i] = M[i];
}

void clsMatrix::Set(const float values[16]) {
    for (int i = 0; i < 16; ++i) M[i] = values[i];
}

// The 3 by 3 part written here equals Rz(az) * Ry(ay) * Rx(ax), so a vector turns about x first,
// then y, then z; elements 3, 7 and 11 are left untouched.
void clsMatrix::SetRotationRadians(float ax, float ay, float az) {
    const float cr = std::cos(ax), sr = std::sin(ax);
    const float cp = std::cos(ay), sp = std::sin(ay);
    const float cy = std::cos(az), sy = std::sin(az);
    M[0] = cp * cy;
    M[1] = cp * sy;
    // A zero angle about y must leave a plain zero here, not -0, so that matrices built from
    // zero angles compare equal to the identity bit for bit.
    M[2] = sp == 0.0f ? 0.0f : -sp;
    M[4] = sr * sp * cy - cr * sy;
    M[5] = sr * sp * sy + cr * cy;
    M[6] = sr * cp;
    M[8] = cr * sp * cy + sr * sy;
    M[9] = cr * sp * sy - sr * cy;
    M[10] = cr * cp;
}

void clsMatrix::SetTranslation(float x, float y, float z) {
    M[12] = x;
    M[13] = y;
    M[14] = z;
}

void clsMatrix::Multiply(const clsMatrix& other) {
    const TValues& a = M;
    const TValues& b = other.M;
    TValues r{};
    // Upper 3 by 3 of the product: element (row, col) is row of a's rotation dotted with column
    // col of b's.
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            r[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                               a[2 * 4 + row] * b[col * 4 + 2];
        }
    }
    // a's rotation applied to b's translation, plus a's translation, so b's transform acts first.
    for (int row = 0; row < 3; ++row) {
        r[12 + row] =
            a[0 * 4 + row] * b[12] + a[1 * 4 + row] * b[13] + a[2 * 4 + row] * b[14] + a[12 + row];
    }
    // The bottom row is forced to (0, 0, 0, 1) whatever either input held there.
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    M = r;
}

void clsMatrix::RotateVector(float v[3]) const {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = M[0] * x + M[4] * y + M[8] * z;
    v[1] = M[1] * x + M[5] * y + M[9] * z;
    v[2] = M[2] * x + M[6] * y + M[10] * z;
}

void clsMatrix::InverseRotateVector(float v[3]) const {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = M[0] * x + M[1] * y + M[2] * z;
    v[1] = M[4] * x + M[5] * y + M[6] * z;
    v[2] = M[8] * x + M[9] * y + M[10] * z;
}

void clsMatrix::TranslateVector(float v[3]) const {
    v[0] += M[12];
    v[1] += M[13];
    v[2] += M[14];
}

void clsMatrix::InverseTranslateVector(float v[3]) const {
    v[0] -= M[12];
    v[1] -= M[13];
    v[2] -= M[14];
}
