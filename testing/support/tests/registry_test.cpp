/*
 * Tests the registry helpers against the user and machine keys. It covers string round trips,
 * deleting values and whole keys, a non-string value reading as missing, and raw bytes stored
 * unchanged. The fixture resets the keys before and after each test, so no value carries over
 * between tests.
 */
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
  // A 45-character value and an empty one check that length does not change what is read back; the
  // empty one must come back as "", not as nullopt.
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

  // The subkey makes DeleteRegistryKey remove a key that has children, which the nested read below
  // confirms.
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Sub", L"v", L"1"));
  EXPECT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, kUserKey));
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"Other"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, std::wstring(kUserKey) + L"\\Sub", L"v"), std::nullopt);
}

TEST_F(RegistryTest, NonStringValueIsNotReadAsText) {
  const DWORD number = 5;
  ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kUserKey, L"Text", L"t"));
  ASSERT_TRUE(SetRegistryValue(HKEY_CURRENT_USER, kUserKey, L"Number", REG_DWORD,
                               std::string_view(reinterpret_cast<const char*>(&number), sizeof number)));
  // The value exists, but being of another type it reads as nullopt.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kUserKey, L"Number"), std::nullopt);
}

TEST_F(RegistryTest, ValueBytesAreStoredExactly) {
  // No terminating zero: the registry must not add one to a binary value.
  const std::wstring text = L"1.2";
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ASSERT_TRUE(SetRegistryValue(HKEY_CURRENT_USER, kUserKey, L"Raw", REG_BINARY, bytes));
  DWORD type = 0;
  // text is 3 wide characters, 6 bytes, and stored has room for 16. A returned size of 6 rebuilds
  // exactly "1.2", while an added zero would make it 8 bytes and a 4-character string.
  wchar_t stored[8] = {};
  DWORD size = sizeof stored;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUserKey, L"Raw", RRF_RT_ANY, &type, stored, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::wstring(stored, size / sizeof(wchar_t)), text);
}

}  // namespace
}  // namespace qotest
