#include "engine/Camera.h"

#include "engine/vengine.h"

#include <GL/gl.h>
#include <cmath>

TCamera::TCamera() : FViewVolume(std::make_unique<TViewVolume>()) {}

TCamera::~TCamera() = default;

void TCamera::Apply() { FViewVolume->Apply(); }

void TCamera::GetRotationMatrix(float matrix[16]) {
    for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void TFirstPersonCamera::Apply() {
    TCamera::Apply();
    glMatrixMode(GL_MODELVIEW);
    if (WorldState.Selecting) return;
    glLoadIdentity();
    glRotatef(-Rotation.Roll, 0.0f, 0.0f, 1.0f);
    glRotatef(-Rotation.Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(-Rotation.Yaw, 0.0f, 1.0f, 0.0f);
    glTranslatef(-Position.X, -Position.Y, -Position.Z);
}

void TFirstPersonCamera::GetRotationMatrix(float matrix[16]) {
    // GL composes the rotations; the caller's matrix mode and model-view matrix survive.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(Rotation.Roll, 0.0f, 0.0f, 1.0f);
    glRotatef(Rotation.Pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(Rotation.Yaw, 0.0f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
}

void TFirstPersonCamera::Walk(float d) {
    const double a = Rotation.Yaw * CameraDegToRad;
    Position.X = static_cast<float>(Position.X - std::sin(a) * d);
    Position.Z = static_cast<float>(Position.Z - std::cos(a) * d);
}

void TFirstPersonCamera::SidestepPlus(float d) {
    const double a = static_cast<float>(Rotation.Yaw + 90.0f) * CameraDegToRad;
    Position.X = static_cast<float>(Position.X - std::sin(a) * d);
    Position.Z = static_cast<float>(Position.Z - std::cos(a) * d);
}

void TFirstPersonCamera::SidestepMinus(float d) {
    const double a = static_cast<float>(Rotation.Yaw - 90.0f) * CameraDegToRad;
    Position.X = static_cast<float>(Position.X - std::sin(a) * d);
    Position.Z = static_cast<float>(Position.Z - std::cos(a) * d);
}

void TFirstPersonCamera::Fly(float d) {
    const double a = Rotation.Pitch * CameraDegToRad;
    Position.X = static_cast<float>(Position.X - std::sin(a) * d);
    Position.Y = static_cast<float>(Position.Y - std::cos(a) * d);
}
