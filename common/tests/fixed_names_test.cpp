// The fixed names are spelled once each, but several come in a narrow and a wide form and some
// paths are written out whole beside their parts: those spellings must agree.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/base/player_interface.h"
#include "common/base/program_names.h"
#include "common/base/registry_keys.h"
#include "common/paths/staging_paths.h"

namespace {

// Copies each char into a wchar_t unchanged, so the comparison is meaningful only for ASCII
// spellings.
std::wstring WidenAscii(std::string_view text) {
  return std::wstring(text.begin(), text.end());
}

// Lower-cases ASCII letters only, which is enough for the case-insensitive registry and file names
// compared below.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Always inserts one backslash between the parts, so the folder part must not already end in one.
std::string Join(std::string_view folder, std::string_view name) {
  return std::string(folder) + "\\" + std::string(name);
}

// Each row pairs a narrow constant with its wide twin. The label names the failing row, since all
// rows share one assertion.
TEST(FixedNames, NarrowAndWideFormsAgree) {
  const struct {
    const char* what;
    std::string_view narrow;
    std::wstring_view wide;
  } cases[] = {
      {"temp folder", qo::kTempFolder, qo::kTempFolderW},
      {"updater copy", qo::kUpdaterCopy, qo::kUpdaterCopyW},
      {"staging record", qo::kStagingRecordFile, qo::kStagingRecordFileW},
      {"program folder x86", qo::kProgramFolderX86, qo::kProgramFolderX86W},
      {"program folder", qo::kProgramFolder, qo::kProgramFolderW},
      {"installed launcher", qo::kInstalledLauncher, qo::kInstalledLauncherW},
      {"data folder", qo::kDataFolder, qo::kDataFolderW},
      {"runtime folder", qo::kRuntimeFolder, qo::kRuntimeFolderW},
      {"staged program tree", qo::kStagedProgramBelow, qo::kStagedProgramBelowW},
      {"staged data tree", qo::kStagedDataBelow, qo::kStagedDataBelowW},
      {"player", qo::kPlayerExeName, qo::kPlayerExeNameW},
      {"launcher", qo::kLauncherExeName, qo::kLauncherExeNameW},
      {"updater", qo::kUpdaterExeName, qo::kUpdaterExeNameW},
      {"product key", qo::kProductKey, qo::kProductKeyW},
      {"machine uninstall key", qo::kMachineUninstallKey, qo::kMachineUninstallKeyW},
      {"version value", qo::kDisplayVersionValue, qo::kDisplayVersionValueW},
      {"staging record key", qo::kStagingRecordKey, qo::kStagingRecordKeyW},
      {"staging record value", qo::kStagingRecordValue, qo::kStagingRecordValueW},
      {"player host", qo::kPlayerHost, qo::kPlayerHostW},
      {"answer required", qo::kAnswerRequired, qo::kAnswerRequiredW},
      {"answer impossible", qo::kAnswerImpossible, qo::kAnswerImpossibleW},
      {"answer failed", qo::kAnswerFailed, qo::kAnswerFailedW},
      {"answer fail", qo::kAnswerFail, qo::kAnswerFailW},
  };
  // Widening the narrow form must give exactly the wide form, character by character.
  for (const auto& c : cases) {
    EXPECT_EQ(WidenAscii(c.narrow), c.wide) << c.what;
  }
}

// Each whole path is rebuilt from its parts with Join or an added backslash. Any drift in a
// separator, or in the base, program or data folder, shows as a mismatch.
TEST(FixedNames, WholePathsAreTheirParts) {
  const struct {
    const char* what;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"temp with backslash", qo::kTempFolderWithBackslash, std::string(qo::kTempFolder) + "\\"},
      {"updater copy", qo::kUpdaterCopy, Join(qo::kTempFolder, qo::kUpdaterExeName)},
      {"installed updater x86", qo::kInstalledUpdaterX86, Join(qo::kProgramFolderX86, qo::kUpdaterExeName)},
      {"installed updater", qo::kInstalledUpdater, Join(qo::kProgramFolder, qo::kUpdaterExeName)},
      {"installed launcher", qo::kInstalledLauncher, Join(qo::kProgramFolderX86, qo::kLauncherExeName)},
      {"program folder x86", qo::kProgramFolderX86, Join("C:\\Program Files (x86)", qo::kProductFolderName)},
      {"program folder", qo::kProgramFolder, Join("C:", Join(qo::kProgramFilesFolderName, qo::kProductFolderName))},
      {"data folder", qo::kDataFolder, Join("C:", Join(qo::kProgramDataFolderName, qo::kProductFolderName))},
      {"log folder", qo::kLogFolder, Join(qo::kDataFolder, "Logs")},
      {"log folder with backslash", qo::kLogFolderWithBackslash, std::string(qo::kLogFolder) + "\\"},
      {"runtime folder", qo::kRuntimeFolder, Join(qo::kDataFolder, "runtime")},
      {"staged program tree", qo::kStagedProgramBelow, Join(qo::kProgramFilesFolderName, qo::kProductFolderName)},
      {"staged data tree", qo::kStagedDataBelow, Join(qo::kProgramDataFolderName, qo::kProductFolderName)},
      {"staged program tree, rooted", qo::kStagedProgramTree, std::string("\\") + qo::kStagedProgramBelow},
      {"staged data tree, rooted", qo::kStagedDataTree, std::string("\\") + qo::kStagedDataBelow},
      {"staged updater", qo::kStagedUpdaterBelow, Join(qo::kStagedProgramBelow, qo::kUpdaterExeName)},
      {"staged updater, rooted", qo::kStagedUpdater, Join(qo::kStagedProgramTree, qo::kUpdaterExeName)},
      {"deletion list", qo::DeletionListPath("1.1.3.3"),
       std::string(qo::kTempFolderWithBackslash) + qo::kDeletionListPrefix + "1.1.3.3" + qo::kDeletionListSuffix},
      {"updater's versions file", Lower(qo::kVersionsFileUpdaterSpelling), Lower(qo::kVersionsFile)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << c.what;
  }
  // The merge roots exist only in wide form, so they are checked against the widened narrow
  // folders plus a trailing backslash.
  EXPECT_EQ(std::wstring(qo::kDataMergeRoot), WidenAscii(qo::kDataFolder) + L"\\");
  EXPECT_EQ(std::wstring(qo::kProgramMergeRoot), WidenAscii(qo::kProgramFolderX86) + L"\\");
}

// Every marker or record file must sit directly in the temp folder, not in a folder below it.
TEST(FixedNames, MarkerFilesLieInTheTempFolder) {
  for (const char* file : {qo::kVersionsFile, qo::kVersionCountFile, qo::kUpdaterCopy, qo::kLauncherPidFile,
                           qo::kPlayerPidFile, qo::kPlayerSubPidFile, qo::kSocketErrorFile, qo::kDeviceUpdateFile,
                           qo::kServerOverrideFile, qo::kStagingRecordFile, qo::kVersionsRewriteFile}) {
    const std::string_view path(file);
    EXPECT_TRUE(path.starts_with(qo::kTempFolderWithBackslash)) << path;
    // Searching for a backslash only past the temp prefix proves the rest is a bare file name.
    EXPECT_EQ(path.find('\\', std::string_view(qo::kTempFolderWithBackslash).size()), std::string_view::npos) << path;
  }
}

// The markers must be prefixes of the executable names, so matching a running program by marker
// also matches these names.
TEST(FixedNames, NameMarkersStartTheProgramNames) {
  EXPECT_TRUE(std::string_view(qo::kPlayerExeName).starts_with(qo::kPlayerNameMarker));
  EXPECT_TRUE(std::string_view(qo::kLauncherExeName).starts_with(qo::kLauncherNameMarker));
}

// Both uninstall keys are compared lower-cased because registry key names ignore case. The entry
// must be the product folder name directly under the Uninstall key.
TEST(FixedNames, UninstallEntriesNameTheProduct) {
  const std::string entry = Join("microsoft\\windows\\currentversion\\uninstall", Lower(qo::kProductFolderName));
  EXPECT_TRUE(Lower(qo::kUserUninstallKey).ends_with(entry));
  EXPECT_TRUE(Lower(qo::kMachineUninstallKey).ends_with(entry));
  // The product key's ending is compared with case, against the exact folder name.
  EXPECT_TRUE(std::string_view(qo::kProductKey).ends_with(qo::kProductFolderName));
}

}  // namespace
