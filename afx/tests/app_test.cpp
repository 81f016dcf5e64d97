// The entry point of programs built on CWinApp, run as child processes.
#include <gtest/gtest.h>

#include <string>

#include "afx/afx.h"

namespace {

// Runs a program from the folder of this test program; its exit code or -1.
int RunBeside(const wchar_t* exeName, const wchar_t* arguments) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.erase(path.find_last_of(L'\\') + 1);
  path += exeName;
  std::wstring commandLine = L"\"" + path + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

TEST(AfxApp, EntryPointRunsTheApplicationObject) {
  struct Case {
    const wchar_t* exe;
    const wchar_t* arguments;
    int exitCode;
  } cases[] = {
      {L"afx_app_probe.exe", L"", 23},       // InitInstance FALSE: ExitInstance's code
      {L"afx_app_probe.exe", L"--run", 31},  // InitInstance TRUE: Run until WM_QUIT
      {L"afx_app_probe_w.exe", L"", 23},     // linked with -municode: wWinMain
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunBeside(c.exe, c.arguments), c.exitCode) << c.exe << " " << c.arguments;
  }
}

}  // namespace
