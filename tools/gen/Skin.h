#pragma once
// The interface skin: one 256 x 256 image holding every piece the in-game windows are cut
// from. Title bar, borders and the window's bottom span the whole width and the top and bottom
// rows; the client area, panel, buttons, close box and pointer sit between the borders, each
// where the interface's texture coordinates look for it. Pieces that the interface stretches
// (title and bottom middles, borders, client area, the middles of panels and buttons) are
// uniform along the stretch, so that they stay sharp at any window size.
#include "tools/gen/ImageWriter.h"

constexpr int SkinSize = 256;

TRgbaImage SkinImage();
