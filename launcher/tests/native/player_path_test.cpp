// The player is looked for in the launcher's own folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "player_path.h"

namespace {

TEST(PlayerPath, TheFolderOfTheLaunchersModulePath) {
  // Each row expects the text before the module path's last backslash, with no trailing backslash;
  // a bare name, a path whose only backslash leads it, and an empty path all give no folder.
  const struct {
    const wchar_t* modulePath;
    std::optional<std::wstring> folder;
  } cases[] = {
      {L"C:\\Program Files (x86)\\Quelto Player\\qolauncher.exe", L"C:\\Program Files (x86)\\Quelto Player"},
      {L"C:\\qolauncher.exe", L"C:"},
      {L"\\\\server\\share\\qolauncher.exe", L"\\\\server\\share"},
      {L"qolauncher.exe", std::nullopt},
      {L"\\qolauncher.exe", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qol::ModuleFolder(c.modulePath), c.folder);
  }
}

}  // namespace
