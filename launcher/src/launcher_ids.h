// Timers, messages, colours and places of the splash window.
#pragma once

#include <windows.h>

namespace qol {

constexpr UINT_PTR kConnectTimerId = 1225;
constexpr UINT kConnectDelayMs = 800;
constexpr UINT_PTR kPlayerWaitTimerId = 1226;
constexpr UINT kPlayerWaitTickMs = 100;

// Posted by the worker threads: they never call the window's controls themselves.
constexpr UINT kShowUpdateLookMessage = WM_APP + 1;    // the update progress worker started
constexpr UINT kProgressPositionMessage = WM_APP + 2;  // wParam: the bar's position
constexpr UINT kLinkGivenUpMessage = WM_APP + 3;       // the watchdog gave up: close

constexpr COLORREF kLabelTextColor = RGB(240, 240, 240);
constexpr COLORREF kBarStartColor = RGB(3, 217, 217);
constexpr COLORREF kBarEndColor = RGB(255, 0, 122);
constexpr COLORREF kBarBackColor = RGB(240, 240, 240);

constexpr RECT kBarRect{55, 277, 55 + 550, 277 + 24};
constexpr RECT kStageLabelRect{55, 305, 360, 327};
constexpr RECT kVersionLabelRect{365, 305, 365 + 240, 305 + 22};
constexpr int kLoadingRange = 3100;
constexpr int kWindowCorner = 18;

}  // namespace qol
