// The drawing seam: every unit that draws includes this instead of the GL headers.
// On the desktop it is OpenGL 1.1 and GLU themselves, untouched. In the browser, which
// only has WebGL, the same calls are renamed to the back end in render/GLWeb.cpp, which
// implements the subset the kit uses over one shader.
#pragma once

#ifdef __EMSCRIPTEN__
#include "render/GLWebNames.h"
#endif
#include <GL/gl.h>
#include <GL/glu.h>
