// Timers, messages, colours and places of the splash window.
#pragma once

#include <windows.h>

#include "common/window/splash_bar.h"

namespace qol {

constexpr UINT_PTR kConnectTimerId = 1225;
constexpr UINT kConnectDelayMs = 800;
constexpr UINT_PTR kPlayerWaitTimerId = 1226;
constexpr UINT kPlayerWaitTickMs = 100;

// Posted by the worker threads: they never call the window's controls themselves.
constexpr UINT kShowUpdateLookMessage = WM_APP + 1;    // the update progress worker started
constexpr UINT kProgressPositionMessage = WM_APP + 2;  // wParam: the bar's position

constexpr COLORREF kLabelTextColor = qo::kSplashTextColor;

constexpr RECT kBarRect = qo::kSplashBarRect;
constexpr RECT kStageLabelRect{55, 305, 360, 327};
constexpr RECT kVersionLabelRect{365, 305, 365 + 240, 305 + 22};
constexpr int kLoadingRange = 3100;

}  // namespace qol
