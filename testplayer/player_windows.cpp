/*
 * Creates the test player's windows: an optional main window and, unless the delay is negative, a
 * hidden ready window. The ready window is shown later by a one-shot timer. Both classes share
 * PlayerWndProc. The timer lives on the main window when there is one, otherwise on the ready
 * window, and its handler shows g_ready. Destroying any window other than the ready one ends the
 * message loop.
 */
#include "player_windows.h"

#include "event_log.h"

#include <windows.h>

#include "common/base/player_interface.h"

namespace testplayer {

namespace {

constexpr UINT_PTR kShowTimer = 1;
HWND g_ready = nullptr;

LRESULT CALLBACK PlayerWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Killing the timer first makes it one-shot, so the ready window is shown only once.
  if (msg == WM_TIMER && wp == kShowTimer) {
    KillTimer(hwnd, kShowTimer);
    if (g_ready) {
      ShowWindow(g_ready, SW_SHOWNOACTIVATE);
      LogEvent("player window shown");
    }
    return 0;
  }
  // Closing the ready window keeps the process alive; destroying any other window posts WM_QUIT.
  if (msg == WM_DESTROY && hwnd != g_ready) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool Register(const wchar_t* cls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlayerWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  return RegisterClassW(&wc) != 0;
}

HWND MakeWindow(const wchar_t* cls, const wchar_t* title) {
  // Tool windows at -3000,-3000 stay off screen and out of the taskbar.
  return CreateWindowExW(WS_EX_TOOLWINDOW, cls, title, WS_POPUP, -3000, -3000, 200, 100, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

bool CreatePlayerWindows(const Scenario& sc) {
  // Both classes are registered even when no main window is made. A second call returns false,
  // because registering an existing class fails.
  if (!Register(qo::kPlayerWindowClass) || !Register(L"MivoPlayerReady")) return false;
  HWND main = nullptr;
  if (sc.mainWindow) {
    main = MakeWindow(qo::kPlayerWindowClass, sc.mainTitle.c_str());
    if (main && sc.mainVisible) ShowWindow(main, SW_SHOWNOACTIVATE);
  }
  if (sc.playerWindowDelayMs < 0) return true;
  g_ready = MakeWindow(L"MivoPlayerReady", qo::kPlayerReadyWindowTitle);
  HWND timerOwner = main ? main : g_ready;
  // A delay of 0 still goes through the timer, so the ready window appears only once the message
  // loop runs.
  SetTimer(timerOwner, kShowTimer, static_cast<UINT>(sc.playerWindowDelayMs), nullptr);
  return true;
}

}  // namespace testplayer
