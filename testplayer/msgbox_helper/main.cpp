// msgbox_helper <caption> <yes|no|ok|none> [timeout ms]
// Waits for a message box with that caption, prints its text (UTF-8) and presses the button.
// Exit code 0: found and pressed; 1: no such box in time; 2: bad arguments.
#include "msgbox_press.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "common/text/text_convert.h"

int wmain(int argc, wchar_t** argv) {
  msgbox::Button button = msgbox::Button::None;
  if (argc < 3 || !msgbox::ParseButton(argv[2], button)) {
    std::fputs("usage: msgbox_helper <caption> <yes|no|ok|none> [timeout ms]\n", stderr);
    return 2;
  }
  const DWORD timeout = argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 10000;
  const msgbox::Found found = msgbox::WaitAndPress(argv[1], button, timeout);
  if (!found.found) {
    std::fputs("no message box\n", stderr);
    return 1;
  }
  std::printf("%s\n", qo::ToUtf8(found.text).c_str());
  return 0;
}
