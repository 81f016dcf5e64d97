/*
 * Applies the shared splash placement and look to a gradient bar. With kSplashBarRect the bar
 * becomes 550 by 24 pixels at (55, 277).
 */
#include "common/window/splash_bar.h"

#include "common/window/gradient_progress.h"

namespace qo {

void SetUpSplashBar(CGradientProgressCtrl& bar, int upper, BOOL showPercent) {
  const RECT& place = kSplashBarRect;
  bar.MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  bar.SetRange(0, upper);
  bar.SetPos(0);
  bar.ShowPercent(showPercent);
  bar.SetStartColor(kSplashBarStartColor);
  bar.SetEndColor(kSplashBarEndColor);
  bar.SetTextColor(kSplashBarLightColor);
  // The unfilled track and the percentage text share one light colour.
  bar.SetBkColor(kSplashBarLightColor);
  bar.SetWindowTextW(L"qo_progress");
}

}  // namespace qo
