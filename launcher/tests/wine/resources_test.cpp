// The launcher's resources as the system reads them from qolauncher.exe.
#include <gtest/gtest.h>

#include <string>

#include "launcher_harness.h"

#ifdef _MSC_VER
#pragma comment(lib, "version.lib")  // mingw links it from the build list
#endif

namespace qol::test {
namespace {

// Each test loads qolauncher.exe as data only, so its resources can be read without running its
// code.
class LauncherResources : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryExW(BinPath(L"qolauncher.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override { FreeLibrary(m_module); }

  // Copies the resource's bytes into a string; a resource that is not found gives an empty string.
  std::string ResourceBytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(m_module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(m_module, found);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(m_module, found));
  }

  HMODULE m_module = nullptr;
};

TEST_F(LauncherResources, PicturesAre661By381TrueColour) {
  // A bitmap resource starts with its BITMAPINFOHEADER, with no file header, so the header is read
  // from offset 0. The height's sign only tells bottom-up from top-down, hence std::abs.
  for (int id : {130, 133}) {
    const std::string bytes = ResourceBytes(RT_BITMAP, MAKEINTRESOURCEW(id));
    ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER)) << id;
    BITMAPINFOHEADER header{};
    memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 661) << id;
    EXPECT_EQ(std::abs(header.biHeight), 381) << id;
    EXPECT_EQ(header.biBitCount, 24) << id;
  }
}

TEST_F(LauncherResources, IconDialogsAndAboutString) {
  EXPECT_NE(FindResourceW(m_module, MAKEINTRESOURCEW(128), RT_GROUP_ICON), nullptr);
  EXPECT_NE(FindResourceW(m_module, MAKEINTRESOURCEW(100), RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceW(m_module, MAKEINTRESOURCEW(102), RT_DIALOG), nullptr);
  wchar_t about[64] = {};
  // LoadStringW returns the number of characters copied, and 0 when string 101 is missing.
  ASSERT_GT(LoadStringW(m_module, 101, about, 64), 0);
  EXPECT_STREQ(about, L"&About qolauncher...");
}

TEST_F(LauncherResources, ManifestAsksForAdministratorDpiAwarenessAndControls6) {
  // Substring searches, so the manifest must spell these attributes exactly, spaces and quotes
  // included.
  const std::string manifest = ResourceBytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_NE(manifest.find("<dpiAware>true</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
}

TEST_F(LauncherResources, VersionBlock) {
  const std::wstring path = BinPath(L"qolauncher.exe");
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    // 040904b0 is US English (0409) with code page 1200 (04b0), the usual Unicode string table.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    // A missing string gives an empty wstring, which fails the comparison instead of crashing.
    return VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ? std::wstring(value)
                                                                                                : std::wstring();
  };
  EXPECT_EQ(text(L"ProductName"), L"QO Launcher");
  EXPECT_EQ(text(L"FileDescription"), L"qolauncher");
  EXPECT_EQ(text(L"FileVersion"), L"1.0.0.1");
  EXPECT_EQ(text(L"ProductVersion"), L"1.0.0.1");
}

}  // namespace
}  // namespace qol::test
