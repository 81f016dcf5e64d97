// The elevated programs as built: the loader takes their imports only from the system folder
// (the PE's dependent-load flags), each restricts its later loads (it imports
// SetDefaultDllDirectories), and it imports nothing but reviewed system DLLs. Under Wine the
// system DLLs' own loads on demand never look in the program's folder, so these loads cannot be
// shown by planting a DLL; the built files show them.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/process/dll_search.h"
#include "testing/support/files.h"
#include "testing/support/processes.h"

namespace {

// A PE32+ image read from its file: headers, sections and the tables the loader reads.
class PeFile {
 public:
  static std::optional<PeFile> Read(const std::wstring& path) {
    const std::optional<std::string> bytes = qotest::ReadWholeFile(path);
    if (!bytes || bytes->size() < sizeof(IMAGE_DOS_HEADER)) return std::nullopt;
    PeFile file;
    file.m_bytes = *bytes;
    const auto* dos = file.At<IMAGE_DOS_HEADER>(0);
    if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    file.m_nt = file.At<IMAGE_NT_HEADERS64>(static_cast<size_t>(dos->e_lfanew));
    if (file.m_nt == nullptr || file.m_nt->Signature != IMAGE_NT_SIGNATURE ||
        file.m_nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
      return std::nullopt;
    return file;
  }

  IMAGE_DATA_DIRECTORY Directory(int entry) const { return m_nt->OptionalHeader.DataDirectory[entry]; }

  // The object at a relative virtual address, when the whole of it lies in a section's bytes.
  template <typename T>
  const T* AtRva(DWORD rva, size_t size = sizeof(T)) const {
    const auto* section = IMAGE_FIRST_SECTION(m_nt);
    for (WORD i = 0; i < m_nt->FileHeader.NumberOfSections; ++i, ++section) {
      if (rva >= section->VirtualAddress && rva - section->VirtualAddress + size <= section->SizeOfRawData)
        return At<T>(section->PointerToRawData + (rva - section->VirtualAddress), size);
    }
    return nullptr;
  }

  std::string TextAtRva(DWORD rva) const {
    const char* text = AtRva<char>(rva, 1);
    if (text == nullptr) return {};
    const size_t room = m_bytes.size() - static_cast<size_t>(text - m_bytes.data());
    return std::string(text, strnlen(text, room));
  }

  // Imported DLL names (lower case) with the functions imported by name from each.
  std::map<std::string, std::set<std::string>> Imports() const {
    std::map<std::string, std::set<std::string>> imports;
    DWORD rva = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    for (;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto* descriptor = AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva);
      if (descriptor == nullptr || descriptor->Name == 0) break;
      std::string dll = TextAtRva(descriptor->Name);
      std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
      std::set<std::string>& functions = imports[dll];
      DWORD thunk = descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
      for (;; thunk += sizeof(ULONGLONG)) {
        const auto* entry = AtRva<ULONGLONG>(thunk);
        if (entry == nullptr || *entry == 0) break;
        if (!(*entry & IMAGE_ORDINAL_FLAG64))
          functions.insert(TextAtRva(static_cast<DWORD>(*entry) + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
      }
    }
    return imports;
  }

 private:
  template <typename T>
  const T* At(size_t offset, size_t size = sizeof(T)) const {
    if (offset > m_bytes.size() || m_bytes.size() - offset < size) return nullptr;
    return reinterpret_cast<const T*>(m_bytes.data() + offset);
  }

  std::string m_bytes;
  const IMAGE_NT_HEADERS64* m_nt = nullptr;
};

// Every DLL the programs import, reviewed: each is one of the system's known DLLs, which the
// loader maps from its own section and never looks for on disk, or (comctl32) is bound by the
// manifest to the side-by-side store; the dependent-load flags keep the rest in the system
// folder either way. (The runtime's LoadLibraryW import is its rand_s fallback, which loads
// advapi32.dll, a known DLL already mapped as an import.)
const std::set<std::string> kReviewedImports = {
    "advapi32.dll",
    "comctl32.dll",
    "gdi32.dll",
    "kernel32.dll",
    "msvcrt.dll",
    "shell32.dll",
    "user32.dll",
    "ws2_32.dll",
    // The publisher check (signature, then the signer's chain and names) and the player link's peer
    // lookup: taken from the system folder like the others (dependent-load flags).
    "wintrust.dll",
    "crypt32.dll",
    "iphlpapi.dll",
};

constexpr const wchar_t* kElevatedPrograms[] = {L"qolauncher.exe", L"Patchrun.exe", L"stagerecord.exe"};

std::wstring BuiltProgram(const wchar_t* name) {
  return qotest::ProgramFolder() + L"\\" + name;
}

TEST(ProgramImage, LoaderTakesImportsFromTheSystemFolderOnly) {
  for (const wchar_t* name : kElevatedPrograms) {
    SCOPED_TRACE(qotest::Narrow(name));
    const std::optional<PeFile> file = PeFile::Read(BuiltProgram(name));
    ASSERT_TRUE(file.has_value());
    const IMAGE_DATA_DIRECTORY directory = file->Directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    ASSERT_NE(directory.VirtualAddress, 0u) << "no load configuration";
    const auto* config = file->AtRva<IMAGE_LOAD_CONFIG_DIRECTORY64>(directory.VirtualAddress);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(directory.Size, config->Size);
    // The loader reads DependentLoadFlags only when the structure reaches it.
    EXPECT_GE(config->Size, offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1) + sizeof(WORD));
    EXPECT_EQ(config->Reserved1, LOAD_LIBRARY_SEARCH_SYSTEM32) << "DependentLoadFlags";
    EXPECT_EQ(config->SecurityCookie, 0u) << "a cookie the runtime never initialises";
  }
}

TEST(ProgramImage, ImportsOnlyReviewedSystemDllsAndRestrictsLaterLoads) {
  for (const wchar_t* name : kElevatedPrograms) {
    SCOPED_TRACE(qotest::Narrow(name));
    const std::optional<PeFile> file = PeFile::Read(BuiltProgram(name));
    ASSERT_TRUE(file.has_value());
    const auto imports = file->Imports();
    ASSERT_TRUE(imports.count("kernel32.dll"));
    EXPECT_TRUE(imports.at("kernel32.dll").count("SetDefaultDllDirectories"));
    for (const auto& import : imports)
      EXPECT_TRUE(kReviewedImports.count(import.first)) << import.first << " is not a reviewed import";
  }
}

TEST(ProgramImage, NoBareNameLoadFromTheProgramFolderOnceRestricted) {
  // qo_planted_probe.dll lies beside this test program only, where a planted DLL would lie.
  HMODULE beside = LoadLibraryExW(L"qo_planted_probe.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  ASSERT_NE(beside, nullptr) << "the probe must be loadable from the program's folder";
  FreeLibrary(beside);

  ASSERT_EQ(qo::RestrictDllSearch(), 0u);
  HMODULE module = LoadLibraryW(L"qo_planted_probe.dll");
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  if (module != nullptr) FreeLibrary(module);
}

}  // namespace
