// qo_sleeper: a stand-in process for tests.
//   --sleep-ms=N        end after N ms (default: run until killed or closed)
//   --exit-code=N       exit code at the end (default 0)
//   --window-class=C    show a top-level window of class C ...
//   --window-title=T    ... titled T ...
//   --colour=RRGGBB     ... painted in this colour (default 00FF00)
//   --desktop           keep a hidden window so that Wine's desktop stays up
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

// The defaults run with no timer, exit with 0 and paint green. INFINITE also makes the plain Sleep
// in wWinMain never return.
struct Options {
  DWORD sleepMs = INFINITE;
  UINT exitCode = 0;
  std::wstring windowClass;
  std::wstring windowTitle;
  COLORREF colour = RGB(0, 255, 0);
  bool desktop = false;
};

constexpr UINT_PTR kEndTimer = 1;
// The window procedure cannot reach Options, so wWinMain copies these two values here before any
// window exists.
UINT g_exitCode = 0;
COLORREF g_colour = 0;

// Matches by prefix only. The value is the rest of the argument and may be empty.
bool TakeValue(const wchar_t* arg, const wchar_t* name, std::wstring& value) {
  const size_t length = wcslen(name);
  if (wcsncmp(arg, name, length) != 0) return false;
  value = arg + length;
  return true;
}

// wcstoul stops at the first non-hex character, and an unreadable value gives 0, which is black.
// "FF8000" gives 0xFF8000, which is RGB(255, 128, 0).
COLORREF ParseColour(const std::wstring& hex) {
  const unsigned long rgb = wcstoul(hex.c_str(), nullptr, 16);
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

Options ParseOptions() {
  Options options;
  int count = 0;
  // args is null when parsing fails, and the loop guard then skips everything. Index 0 is the
  // program itself, so the loop starts at 1. Unknown arguments are ignored, and a repeated option
  // overwrites the earlier one.
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; args && i < count; ++i) {
    std::wstring value;
    if (TakeValue(args[i], L"--sleep-ms=", value)) {
      // A value that does not parse gives 0, which ends the run at the first timer tick.
      options.sleepMs = static_cast<DWORD>(wcstoul(value.c_str(), nullptr, 10));
    } else if (TakeValue(args[i], L"--exit-code=", value)) {
      options.exitCode = static_cast<UINT>(wcstoul(value.c_str(), nullptr, 10));
    } else if (TakeValue(args[i], L"--window-class=", value)) {
      options.windowClass = value;
    } else if (TakeValue(args[i], L"--window-title=", value)) {
      options.windowTitle = value;
    } else if (TakeValue(args[i], L"--colour=", value)) {
      options.colour = ParseColour(value);
    } else if (wcscmp(args[i], L"--desktop") == 0) {
      options.desktop = true;
    }
  }
  LocalFree(args);
  return options;
}

void PaintColour(HDC dc, const RECT& area) {
  HBRUSH brush = CreateSolidBrush(g_colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

LRESULT CALLBACK SleeperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      PaintColour(dc, paint.rcPaint);
      EndPaint(window, &paint);
      return 0;
    }
    // Reports the background as erased, because WM_PAINT fills the whole update area and the class
    // sets no background brush.
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      // DestroyWindow leads to WM_DESTROY, whose PostQuitMessage makes GetMessageW return 0 and
      // ends RunWindow's loop.
      if (wParam == kEndTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(static_cast<int>(g_exitCode));
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateSleeperWindow(const Options& options) {
  const std::wstring className = options.windowClass.empty() ? L"QoSleeperWindow" : options.windowClass;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = SleeperWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className.c_str();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&windowClass);
  // The window stays hidden only for --desktop without a class. A title alone with --desktop still
  // leaves it hidden.
  const bool visible = !options.desktop || !options.windowClass.empty();
  HWND window =
      CreateWindowExW(0, className.c_str(), options.windowTitle.c_str(), WS_POPUP | (visible ? WS_VISIBLE : 0), 40, 40,
                      200, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
  // Sends the first WM_PAINT at once instead of waiting for the message loop.
  if (window && visible) UpdateWindow(window);
  return window;
}

int RunWindow(const Options& options) {
  HWND window = CreateSleeperWindow(options);
  // With no window, the last error code becomes the process exit code.
  if (!window) return static_cast<int>(GetLastError());
  if (options.sleepMs != INFINITE) SetTimer(window, kEndTimer, options.sleepMs, nullptr);
  MSG message;
  // The loop ends on WM_QUIT, which returns 0, and on failure, which returns -1.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(options.exitCode);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const Options options = ParseOptions();
  g_exitCode = options.exitCode;
  g_colour = options.colour;
  // Any window-related option selects the window mode. Otherwise the process just sleeps and
  // exits.
  if (options.desktop || !options.windowClass.empty() || !options.windowTitle.empty()) {
    return RunWindow(options);
  }
  Sleep(options.sleepMs);
  return static_cast<int>(options.exitCode);
}
