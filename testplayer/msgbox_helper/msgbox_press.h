#pragma once
// Finds a message box (dialog class "#32770") by its caption, reads its text and presses one of
// its buttons. Shared by the msgbox_helper program and the launcher's tests.
#include <windows.h>

#include <string>

namespace msgbox {

enum class Button { Yes, No, Ok, None };

struct Found {
  bool found = false;
  std::wstring text;  // the message of the box
  bool hasYesNo = false;
  bool closed = false;  // pressed, and the box went away
};

// Waits up to timeoutMs for a visible box with this caption showing its message; presses the
// button unless None, until the box goes or the time is up.
Found WaitAndPress(const wchar_t* caption, Button button, DWORD timeoutMs);

// The message text of a box window (its longest static text).
std::wstring MessageText(HWND box);

bool ParseButton(const wchar_t* name, Button& button);

}  // namespace msgbox
