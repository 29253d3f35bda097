#pragma once
// A 4 by 4 transform for the mesh skeleton code: 16 floats in GL column-major order
// (element [col * 4 + row], translation in elements 12, 13 and 14). Only the affine part is
// ever used, so the products below treat the bottom row as (0, 0, 0, 1).
#include <array>

class clsMatrix {
public:
    using TValues = std::array<float, 16>;

    clsMatrix() { LoadIdentity(); }

    void LoadIdentity();
    void Get(float values[16]) const;
    void Set(const float values[16]);
    const TValues& Values() const { return M; }

    // Replaces the 3 by 3 part with the rotation by angles (radians) about x, y and z; the
    // rest of the matrix stays as it is.
    void SetRotationRadians(float ax, float ay, float az);
    void SetTranslation(float x, float y, float z);
    // This matrix := this times other (both affine).
    void Multiply(const clsMatrix& other);

    // v := the 3 by 3 part times v.
    void RotateVector(float v[3]) const;
    // v := the transposed 3 by 3 part times v, which undoes a pure rotation.
    void InverseRotateVector(float v[3]) const;
    void TranslateVector(float v[3]) const;
    void InverseTranslateVector(float v[3]) const;

private:
    TValues M{};
};
