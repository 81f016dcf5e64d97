// qo_recorder: stands in for a program that another one starts (the updater, the command
// interpreter). Appends its command line as one UTF-8 line to "<own path>.log" and ends with
// code 0; with QO_RECORDER_STAY=1 in its environment it stays until killed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/text/text_convert.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring logPath = std::wstring(self) + L".log";
  const wchar_t* commandLine = GetCommandLineW();
  const std::string line = qo::ToUtf8(commandLine);
  if (FILE* f = _wfopen(logPath.c_str(), L"ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
  wchar_t stay[8] = {};
  if (GetEnvironmentVariableW(L"QO_RECORDER_STAY", stay, 8) && stay[0] == L'1') Sleep(600000);
  return 0;
}
