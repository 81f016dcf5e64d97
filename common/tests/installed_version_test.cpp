// Version lookups against the Wine registry.
#include <windows.h>

#include <optional>
#include <string>

#include "common/staging/installed_version.h"
#include "common/base/registry_keys.h"
#include "machine_test.h"
#include "testing/support/registry.h"

namespace {

constexpr const auto& kValue = qo::kDisplayVersionValueW;

// MachineTest resets the machine state before each test, so only the values a test writes are
// present.
class InstalledVersion : public commontest::MachineTest {
 protected:
  static void SetUserVersion(const std::wstring& v) {
    ASSERT_TRUE(qotest::SetRegistryString(HKEY_CURRENT_USER, qotest::kUserKey, kValue, v));
  }
  static void SetUninstallVersion(const std::wstring& v) {
    ASSERT_TRUE(qotest::SetRegistryString(HKEY_LOCAL_MACHINE, qotest::kUninstallKey, kValue, v));
  }
};

TEST_F(InstalledVersion, LookupsByWhatTheRegistryHolds) {
  const std::wstring v39(39, L'7');
  const std::wstring v40(40, L'7');
  struct Case {
    const char* name;
    std::optional<std::wstring> user;       // HKCU value (nullopt: no key at all)
    std::optional<std::wstring> uninstall;  // HKLM uninstall entry value
    std::string expectedGet;
    std::wstring expectedQuery;
    std::string expectedLauncherLog;
  } const cases[] = {
      {"nothing", std::nullopt, std::nullopt, "0.0.0.0", L"Unknown",
       "[2024-09-17 08:05:03] Unable to open registry key (Error Code: 2)"},
      {"uninstall entry only", std::nullopt, L"1.1.3.3", "1.1.3.3", L"Unknown",
       "[2024-09-17 08:05:03] Unable to open registry key (Error Code: 2)"},
      {"user value wins", L"1.2.0.5", L"1.1.3.3", "1.2.0.5", L"1.2.0.5",
       "[2024-09-17 08:05:03] Successfully queried DisplayVersion: 1.2.0.5\r\r\n"},
      {"39 characters fit", v39, std::nullopt, std::string(39, '7'), v39,
       "[2024-09-17 08:05:03] Successfully queried DisplayVersion: " + std::string(39, '7') + "\r\r\n"},
      {"40 characters do not", v40, v40, "0.0.0.0", L"Unknown",
       "[2024-09-17 08:05:03] Unable to query DisplayVersion value (Error Code: 234)"},
      {"empty value", L"", std::nullopt, "", L"", "[2024-09-17 08:05:03] Successfully queried DisplayVersion: \r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one test, so each case resets the machine first; otherwise values from an
    // earlier case would carry into the next.
    ASSERT_TRUE(qotest::ResetMachineState());
    if (c.user) SetUserVersion(*c.user);
    if (c.uninstall) SetUninstallVersion(*c.uninstall);

    EXPECT_STREQ(GetInstalledVersion(), c.expectedGet.c_str());
    // Starts from a non-empty value so each case shows the query overwrites it, including with an
    // empty string.
    std::wstring queried = L"stale";
    QueryInstalledVersion(queried);
    EXPECT_EQ(queried, c.expectedQuery);
    EXPECT_EQ(LogBytes("Launcher"), c.expectedLauncherLog);
  }
}

// The user key exists but holds only another value. GetInstalledVersion still falls back to the
// uninstall entry, while the query fails with error 2 on the value instead of on the key.
TEST_F(InstalledVersion, UserKeyWithoutTheValue) {
  ASSERT_TRUE(qotest::SetRegistryString(HKEY_CURRENT_USER, qotest::kUserKey, L"Other", L"x"));
  SetUninstallVersion(L"1.1.3.3");
  EXPECT_STREQ(GetInstalledVersion(), "1.1.3.3");
  std::wstring queried;
  QueryInstalledVersion(queried);
  EXPECT_EQ(queried, L"Unknown");
  QueryInstalledVersion(queried);
  // No line end on the failure lines: the second runs on.
  EXPECT_EQ(LogBytes("Launcher"),
            "[2024-09-17 08:05:03] Unable to query DisplayVersion value (Error Code: 2)"
            "[2024-09-17 08:05:03] Unable to query DisplayVersion value (Error Code: 2)");
}

// For the updater, a successful query writes nothing, not even the log file. Only the failure
// after the keys are reset writes a line.
TEST_F(InstalledVersion, UpdaterWritesNoSuccessLine) {
  SetUserVersion(L"1.1.3.4");
  std::wstring queried;
  qo::QueryInstalledVersionFor(qo::Program::Updater, queried);
  EXPECT_EQ(queried, L"1.1.3.4");
  EXPECT_FALSE(qotest::PathExists(LogPath("Updater")));
  ASSERT_TRUE(qotest::ResetRegistryKeys());
  qo::QueryInstalledVersionFor(qo::Program::Updater, queried);
  EXPECT_EQ(queried, L"Unknown");
  EXPECT_EQ(LogBytes("Updater"), "[2024-09-17 08:05:03] Unable to open registry key (Error Code: 2)");
}

TEST_F(InstalledVersion, ValueWithoutZeroIsReadWithinItsBytes) {
  // 40 characters in exactly 80 bytes, no terminating zero: the read buffer is full. The type
  // is not looked at; a binary value keeps the registry from adding a zero of its own.
  const std::wstring forty(40, L'7');
  // The same bytes go under both roots, so the result is 40 sevens whichever key a lookup reads.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const wchar_t* path = root == HKEY_CURRENT_USER ? qotest::kUserKey : qotest::kUninstallKey;
    const std::string_view bytes(reinterpret_cast<const char*>(forty.data()), forty.size() * sizeof(wchar_t));
    ASSERT_TRUE(qotest::SetRegistryValue(root, path, kValue, REG_BINARY, bytes));
  }
  EXPECT_EQ(std::string(GetInstalledVersion()), std::string(40, '7'));
  std::wstring queried;
  QueryInstalledVersion(queried);
  EXPECT_EQ(queried, forty);
}

// GetInstalledVersion returns one buffer that each call rewrites, so a pointer kept from an
// earlier call shows the newest value.
TEST_F(InstalledVersion, EveryCallReturnsTheSameOverwrittenBuffer) {
  SetUserVersion(L"1.1.3.3");
  const char* first = GetInstalledVersion();
  EXPECT_STREQ(first, "1.1.3.3");
  SetUserVersion(L"2.0");
  const char* second = GetInstalledVersion();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "2.0");  // cleared before each read: no "3.3" tail of the longer value
}

}  // namespace
