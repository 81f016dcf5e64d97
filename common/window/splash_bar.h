// The progress bar as both splash windows show it: place, colours and window text.
#pragma once

#include <windows.h>

class CGradientProgressCtrl;

namespace qo {

// Client pixels: over the light track of the pictures.
constexpr RECT kSplashBarRect{55, 277, 55 + 550, 277 + 24};
constexpr COLORREF kSplashBarStartColor = RGB(3, 217, 217);
constexpr COLORREF kSplashBarEndColor = RGB(255, 0, 122);
// The unfilled part and the percentage text.
constexpr COLORREF kSplashBarLightColor = RGB(240, 240, 240);
// Text drawn over the pictures: the version and the stage labels.
constexpr COLORREF kSplashTextColor = RGB(240, 240, 240);

// Moves the bar into place, gives it the range 0 to `upper` at position 0, the colours and the
// window text "qo_progress"; `showPercent` prints the percentage over the bands.
void SetUpSplashBar(CGradientProgressCtrl& bar, int upper, BOOL showPercent);

}  // namespace qo
