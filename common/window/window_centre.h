// Sizes a top-level window and centres it on the primary monitor's work area.
#pragma once

#include <windows.h>

namespace qo {

// Splash windows cannot be dragged, so they must open where the user looks.
void SizeAndCentreOnWorkArea(HWND window, int width, int height);

}  // namespace qo
