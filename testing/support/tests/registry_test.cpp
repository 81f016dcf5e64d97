#include <gtest/gtest.h>

#include "test_support.h"

namespace qotest {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ResetRegistryKeys()); }
  void TearDown() override { ResetRegistryKeys(); }
};

TEST_F(RegistryTest, StringValuesRoundTripInBothHives) {
  const std::wstring longVersion(45, L'7');
  const struct {
    HKEY root;
    const wchar_t* key;
    std::wstring value;
  } cases[] = {
      {HKEY_CURRENT_USER, kUserKey, L"1.1.3.3"},
      {HKEY_LOCAL_MACHINE, kUninstallKey, longVersion},
      {HKEY_LOCAL_MACHINE, kUninstallKey, L""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetRegistryString(c.root, c.key, L"DisplayVersion", c.value));
    EXPECT_EQ(ReadRegistryString(c.root, c.key, L"DisplayVersion"), c.value);
  }
}

TEST_F(RegistryTest, DeletedValueAndKeyReadAsMissing) {
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion", L"2.0.0.1"));
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"Other", L"x"));

  EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion"));
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"Other"), L"x");
  EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kUserKey, L"DisplayVersion"))
      << "deleting a missing value is no failure";

  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Sub", L"v", L"1"));
  EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, kUserKey));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kUserKey));
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"Other"), std::nullopt);
}

TEST_F(RegistryTest, NonStringValueIsNotReadAsText) {
  const DWORD number = 5;
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"Text", L"t"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"Number"), std::nullopt);
}

}  // namespace
}  // namespace qotest
