/*
 * The base camera applies only its view volume's projection and reports an identity rotation. The
 * first-person camera adds a model-view matrix built from its angles and position, and moves that
 * position in the x-z plane (walking) or the x-y plane (flying). Apply runs before drawing; while
 * the world is selecting, it leaves the model-view matrix alone.
 */
#include "engine/Camera.h"

#include "engine/vengine.h"

#include "render/GLSubset.h"
#include <cmath>

TCamera::TCamera() : FViewVolume(std::make_unique<TViewVolume>()) {}

TCamera::~TCamera() = default;

void TCamera::Apply() {
    FViewVolume->Apply();
}

void TCamera::GetRotationMatrix(float matrix[16]) {
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix.
    for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void TFirstPersonCamera::Apply() {
    TCamera::Apply();
    glMatrixMode(GL_MODELVIEW);
    if (WorldState.Selecting) return;
    glLoadIdentity();
    // The world is turned by the negated angles after being moved by the negated position, so the
    // eye sits at the origin.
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

namespace {

// Moves d along the direction at angle degrees about y (0: towards negative z).
void MoveInPlane(TCameraPosition& p, double angle, float d) {
    const double a = angle * CameraDegToRad;
    // Example: yaw 0 and d 1 give sin 0 and cos 1, so Z drops by 1, a step towards negative z.
    p.X = static_cast<float>(p.X - std::sin(a) * d);
    p.Z = static_cast<float>(p.Z - std::cos(a) * d);
}

} // namespace

void TFirstPersonCamera::Walk(float d) {
    MoveInPlane(Position, Rotation.Yaw, d);
}

// The sideways angles are rounded to single precision before they are converted.
void TFirstPersonCamera::SidestepPlus(float d) {
    MoveInPlane(Position, static_cast<float>(Rotation.Yaw + 90.0f), d);
}

void TFirstPersonCamera::SidestepMinus(float d) {
    MoveInPlane(Position, static_cast<float>(Rotation.Yaw - 90.0f), d);
}

void TFirstPersonCamera::Fly(float d) {
    const double a = Rotation.Pitch * CameraDegToRad;
    Position.X = static_cast<float>(Position.X - std::sin(a) * d);
    // At pitch 0, cos is 1, so Y drops by d and X is unchanged.
    Position.Y = static_cast<float>(Position.Y - std::cos(a) * d);
}
