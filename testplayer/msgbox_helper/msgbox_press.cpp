/*
 * Locates a top-level dialog by exact caption, reads its longest static text and clicks one of its
 * buttons. FindBox walks the top-level windows with MatchBox, using a Search record that carries
 * the caption in and the found handle out. MessageText walks the box's children with
 * CollectStatic. WaitAndPress polls both every 50 ms until the box shows text, then repeats the
 * click once a second until the box is gone or the timeout passes.
 */
#include "msgbox_press.h"

#include <cwchar>
#include <vector>

namespace msgbox {

namespace {

struct Search {
  const wchar_t* caption;
  HWND found;
};

// Stops the enumeration at the first visible dialog-class window whose title equals the caption.
// Titles longer than 255 characters are cut before the comparison.
BOOL CALLBACK MatchBox(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t cls[32] = {}, title[256] = {};
  GetClassNameW(hwnd, cls, 32);
  GetWindowTextW(hwnd, title, 256);
  if (std::wcscmp(cls, L"#32770") == 0 && std::wcscmp(title, s->caption) == 0 && IsWindowVisible(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectStatic(HWND hwnd, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  if (_wcsicmp(cls, L"Static") == 0) {
    const int len = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize(static_cast<std::size_t>(len));
    auto* best = reinterpret_cast<std::wstring*>(lp);
    // Only strictly longer text replaces the current best, so among texts of equal length the
    // first one found wins.
    if (text.size() > best->size()) *best = text;
  }
  return TRUE;
}

HWND FindBox(const wchar_t* caption) {
  Search s{caption, nullptr};
  EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

int ButtonId(Button b) {
  switch (b) {
    case Button::Yes:
      return IDYES;
    case Button::No:
      return IDNO;
    case Button::Ok:
      return IDOK;
    default:
      return 0;
  }
}

}  // namespace

std::wstring MessageText(HWND box) {
  std::wstring best;
  EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&best));
  return best;
}

Found WaitAndPress(const wchar_t* caption, Button button, DWORD timeoutMs) {
  Found result;
  const ULONGLONG until = GetTickCount64() + timeoutMs;
  // A box is ready to be read and pressed once it shows its message.
  HWND box = nullptr;
  // Both the lookup and the text check repeat on each pass, so a box that appears before its
  // message is drawn keeps being waited for.
  while (!(box = FindBox(caption)) || MessageText(box).empty()) {
    if (GetTickCount64() >= until) return result;
    Sleep(50);
  }
  result.found = true;
  result.text = MessageText(box);
  // Recorded before any press, while the box is certainly still open.
  result.hasYesNo = GetDlgItem(box, IDYES) != nullptr && GetDlgItem(box, IDNO) != nullptr;
  const int id = ButtonId(button);
  if (id == 0) return result;
  // Pressed again while it stays: a click can be lost while the box is still settling.
  for (ULONGLONG pressAgain = 0;; Sleep(50)) {
    if (!IsWindow(box) || !IsWindowVisible(box)) {
      result.closed = true;
      return result;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return result;
    // pressAgain starts at 0, so the first pass clicks at once. Later passes only watch for the
    // box to close until a second has gone by.
    if (now < pressAgain) continue;
    // Sends BM_CLICK to the button control when it exists. Otherwise it posts to the box the same
    // WM_COMMAND the button would send.
    if (HWND btn = GetDlgItem(box, id))
      SendMessageW(btn, BM_CLICK, 0, 0);
    else
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    pressAgain = now + 1000;
  }
}

bool ParseButton(const wchar_t* name, Button& button) {
  struct {
    const wchar_t* name;
    Button button;
  } const names[] = {{L"yes", Button::Yes}, {L"no", Button::No}, {L"ok", Button::Ok}, {L"none", Button::None}};
  // Matching ignores case; an unknown name leaves button unchanged and returns false.
  for (const auto& n : names)
    if (_wcsicmp(name, n.name) == 0) {
      button = n.button;
      return true;
    }
  return false;
}

}  // namespace msgbox
