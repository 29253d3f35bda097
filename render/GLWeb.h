// The browser's back end for the drawing seam (render/GLSubset.h).
#pragma once

// Draws what is still gathered; the window calls it before presenting a frame.
void GLWebFinishFrame();
