/*
 * Keeps files open for simulated other programs across launcher starts, each with a sharing mode
 * and the last start it is held through, and lets them go by start number, by folder or all at
 * once. Hold opens the file and stores its handle; the three release methods share one filter loop
 * that erases matching entries and reports their paths in UTF-8.
 */
#include "file_holders.h"

#include <windows.h>

#include <cwchar>

#include "common/text/text_convert.h"

namespace qoutest::sequence {
namespace {

// Sharing::Nothing, and any value outside the enum, give share mode 0, so other opens of the file
// fail.
DWORD ShareMode(Sharing sharing) {
  switch (sharing) {
    case Sharing::Everything:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Sharing::Read:
      return FILE_SHARE_READ;
    case Sharing::Nothing:
      break;
  }
  return 0;
}

}  // namespace

std::string SharingText(Sharing sharing) {
  switch (sharing) {
    case Sharing::Everything:
      return "sharing everything";
    case Sharing::Read:
      return "sharing reading";
    case Sharing::Nothing:
      break;
  }
  return "sharing nothing";
}

// On failure nothing is stored; holding the same path twice stores two entries.
bool FileHolders::Hold(const std::wstring& path, Sharing sharing, int lastStart, std::string& problem) {
  qo::UniqueHandle handle(
      CreateFileW(path.c_str(), GENERIC_READ, ShareMode(sharing), nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle.Valid()) {
    problem = "cannot hold " + qo::ToUtf8(path) + ", error " + std::to_string(GetLastError());
    return false;
  }
  m_held.push_back({path, sharing, lastStart, std::move(handle)});
  return true;
}

template <typename Pick>
std::vector<std::string> FileHolders::Release(Pick pick) {
  std::vector<std::string> released;
  // erase returns the next entry, so the iterator advances only when an entry is kept.
  for (auto it = m_held.begin(); it != m_held.end();) {
    if (!pick(*it)) {
      ++it;
      continue;
    }
    released.push_back(qo::ToUtf8(it->path));
    it = m_held.erase(it);
  }
  return released;
}

std::vector<std::string> FileHolders::ReleaseBefore(int start) {
  // Strictly less: a file held through start 3 stays held for start 3 and goes with
  // ReleaseBefore(4).
  return Release([start](const Held& held) { return held.lastStart < start; });
}

std::vector<std::string> FileHolders::ReleaseBelow(const std::wstring& folder) {
  // The trailing backslash keeps a sibling such as "bin2" from matching the folder "bin".
  const std::wstring prefix = folder + L"\\";
  return Release(
      [&prefix](const Held& held) { return _wcsnicmp(held.path.c_str(), prefix.c_str(), prefix.size()) == 0; });
}

std::vector<std::string> FileHolders::ReleaseAll() {
  return Release([](const Held&) { return true; });
}

bool FileHolders::Holds(const std::wstring& path) const {
  for (const Held& held : m_held) {
    // Case is ignored but paths are not normalised, so forward slashes or ".." never match.
    if (_wcsicmp(held.path.c_str(), path.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace qoutest::sequence
