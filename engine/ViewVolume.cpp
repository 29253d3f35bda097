#include "engine/ViewVolume.h"

#include "engine/vengine.h"

#include "render/GLSubset.h"

float TViewVolume::Aspect() const {
    const int32_t height = ViewportHeight > 0 ? ViewportHeight : 1;
    return static_cast<float>(ViewportWidth) / static_cast<float>(height);
}

void TViewVolume::Apply() const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (WorldState.Selecting) {
        // The viewport was set by the last frame; selection keeps it and looks only at the
        // pixels around the pointer.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluPickMatrix(WorldState.PickX, WorldState.PickY, PickRegionSize, PickRegionSize, viewport);
    } else {
        glViewport(ViewportX, ViewportY, ViewportWidth, ViewportHeight);
    }
    gluPerspective(FieldOfView, Aspect(), NearDistance, FarDistance);
}
