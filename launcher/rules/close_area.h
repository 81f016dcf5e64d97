#pragma once
// The cross drawn on both pictures; a click inside closes the launcher.

namespace qol {

constexpr int kCloseLeft = 621, kCloseRight = 644, kCloseTop = 11, kCloseBottom = 39;

constexpr bool IsInCloseArea(int x, int y) {
  return x >= kCloseLeft && x <= kCloseRight && y >= kCloseTop && y <= kCloseBottom;
}

}  // namespace qol
