// Per-file cost of Patchrun.exe's apply with many staged files in one folder, next to a bare loop
// of the same file-system calls, all in one run under Wine. Prints figures; passes or fails
// nothing. Uses the machine's fixed paths: never run it while tests run in the same build tree.
//
//   updater_bench.exe [--updater PATH] [--rounds N] [--only new|replacing|spread]
//
// An updater run has fixed pauses (the kill pause, the apply timer, two settle pauses), so its
// per-file cost is (time with n files - time with 1 file) / (n - 1), best of --rounds runs each.
// Wall time: the machine may be busy with other work, hence the rounds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::wstring kTemp = qotest::kTempFolder;
const std::wstring kData = qotest::kDataFolder;
const std::wstring kVersion = L"9.9.9.9";
const std::string kContent(64, 'x');

double NowMs() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring FileName(int index) {
  wchar_t name[32];
  std::swprintf(name, 32, L"f%05d.bin", index);
  return name;
}

// `files` files spread over `folders` folders below `root` (folder k is "bulk<k>").
std::vector<std::wstring> Layout(const std::wstring& root, int files, int folders) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < files; ++i)
    paths.push_back(root + L"\\bulk" + std::to_wstring(i % folders) + L"\\" + FileName(i));
  return paths;
}

bool WriteAll(const std::vector<std::wstring>& paths) {
  for (const std::wstring& path : paths) {
    if (!qotest::WriteWholeFile(path, kContent)) {
      std::fprintf(stderr, "cannot write %s\n", qotest::Narrow(path).c_str());
      return false;
    }
  }
  return true;
}

// Started as the launcher starts it, its standard output (the updater prints a few lines) to NUL.
bool RunQuietly(const std::wstring& program) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  qotest::UniqueHandle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nul.Get();
  startup.hStdError = nul.Get();
  std::wstring commandLine = L"\"" + program + L"\"";
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &created)) {
    std::fprintf(stderr, "cannot start the updater (%lu)\n", GetLastError());
    return false;
  }
  qotest::UniqueHandle process(created.hProcess);
  qotest::UniqueHandle thread(created.hThread);
  if (WaitForSingleObject(process.Get(), 600000) == WAIT_OBJECT_0) return true;
  TerminateProcess(process.Get(), 1);
  std::fprintf(stderr, "the updater did not end\n");
  return false;
}

struct Scenario {
  const char* key;  // --only
  const char* name;
  int folders;
  bool olderCopies;  // every file replaces an installed one
};

// One updater run over a fresh staging area: milliseconds from its start to its end.
double TimeUpdaterRun(const std::wstring& updater, const Scenario& scenario, int files) {
  qotest::ResetMachineState();
  const std::wstring stagedRoot = kTemp + L"\\" + kVersion + L"\\ProgramData\\Quelto Player";
  if (!WriteAll(Layout(stagedRoot, files, scenario.folders))) return -1;
  if (scenario.olderCopies && !WriteAll(Layout(kData, files, scenario.folders))) return -1;
  qotest::WriteWholeFile(kTemp + L"\\mz_versions.txt", qotest::Narrow(kVersion) + "\r\n");
  // The updater installs only what the staging record names, as the update client records it.
  if (!qotest::RecordStaging()) {
    std::fprintf(stderr, "cannot record the staging area\n");
    return -1;
  }
  const std::wstring copy = kTemp + L"\\Patchrun.exe";
  if (!qotest::CopyFileTo(updater, copy)) {
    std::fprintf(stderr, "cannot copy %s\n", qotest::Narrow(updater).c_str());
    return -1;
  }
  const double start = NowMs();
  if (!RunQuietly(copy)) return -1;
  const double elapsed = NowMs() - start;
  int arrived = 0;
  for (const std::wstring& path : Layout(kData, files, scenario.folders))
    arrived += qotest::ReadWholeFile(path) == kContent ? 1 : 0;
  if (arrived != files) std::fprintf(stderr, "only %d of %d files arrived\n", arrived, files);
  return elapsed;
}

// The calls the updater makes per file, without the updater: is the destination there, then
// the move (the older way: delete first, then move).
double TimeBareLoop(const Scenario& scenario, int files, bool deleteFirst) {
  qotest::ResetMachineState();
  const std::wstring source = kTemp + L"\\" + kVersion;
  const std::vector<std::wstring> sources = Layout(source, files, scenario.folders);
  const std::vector<std::wstring> targets = Layout(kData, files, scenario.folders);
  if (!WriteAll(sources)) return -1;
  if (scenario.olderCopies && !WriteAll(targets)) return -1;
  for (int k = 0; k < scenario.folders; ++k)
    qotest::CreateFolders(kData + L"\\bulk" + std::to_wstring(k));
  const double start = NowMs();
  for (size_t i = 0; i < sources.size(); ++i) {
    const bool exists = GetFileAttributesW(targets[i].c_str()) != INVALID_FILE_ATTRIBUTES;
    if (deleteFirst) {
      if (exists) DeleteFileW(targets[i].c_str());
      MoveFileW(sources[i].c_str(), targets[i].c_str());
    } else {
      MoveFileExW(sources[i].c_str(), targets[i].c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
  }
  return (NowMs() - start) / files;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring updater = qotest::ProgramFolder() + L"\\Patchrun.exe";
  int rounds = 3;
  std::wstring only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--updater") == 0) updater = argv[i + 1];
    if (std::wcscmp(argv[i], L"--rounds") == 0) rounds = std::max(1, _wtoi(argv[i + 1]));
    if (std::wcscmp(argv[i], L"--only") == 0) only = argv[i + 1];
  }
  std::printf("Patchrun.exe: %s (best of %d rounds; milliseconds per file)\n\n", qotest::Narrow(updater).c_str(),
              rounds);
  std::printf("%-34s %6s %10s %14s %15s\n", "scenario", "files", "updater", "bare replace", "bare del+move");
  const Scenario scenarios[] = {
      {"new", "one folder, new files", 1, false},
      {"replacing", "one folder, replacing older ones", 1, true},
      {"spread", "40 folders, new files", 40, false},
  };
  for (const Scenario& scenario : scenarios) {
    if (!only.empty() && qotest::Narrow(only) != scenario.key) continue;
    const std::vector<int> counts = scenario.folders > 1 ? std::vector<int>{2000} : std::vector<int>{500, 2000};
    // Rounds go over every size in turn, so that a busy spell of the machine hits them alike.
    const double unset = 1e300;
    double oneFile = unset;
    std::vector<double> whole(counts.size(), unset), bare(counts.size(), unset), deleteFirst(counts.size(), unset);
    for (int round = 0; round < rounds; ++round) {
      oneFile = std::min(oneFile, TimeUpdaterRun(updater, scenario, 1));
      for (size_t k = 0; k < counts.size(); ++k) {
        whole[k] = std::min(whole[k], TimeUpdaterRun(updater, scenario, counts[k]));
        bare[k] = std::min(bare[k], TimeBareLoop(scenario, counts[k], false));
        deleteFirst[k] = std::min(deleteFirst[k], TimeBareLoop(scenario, counts[k], true));
      }
    }
    std::vector<double> perFile;
    for (size_t k = 0; k < counts.size(); ++k) {
      perFile.push_back((whole[k] - oneFile) / (counts[k] - 1));
      std::printf("%-34s %6d %10.2f %14.3f %15.3f\n", scenario.name, counts[k], perFile[k], bare[k], deleteFirst[k]);
    }
    if (counts.size() == 2)
      std::printf("%-34s %6s %9.2fx %13.2fx %14.2fx\n", "  growth 500 -> 2,000", "", perFile[1] / perFile[0],
                  bare[1] / bare[0], deleteFirst[1] / deleteFirst[0]);
    std::fflush(stdout);
  }
  qotest::ResetMachineState();
  return 0;
}
