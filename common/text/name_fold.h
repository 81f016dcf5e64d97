// File names as the file system compares them. NTFS maps each UTF-16 code unit of a name to its
// upper case, one unit to one unit, and compares the results: "Ärger.bin" and "ärger.bin" name
// one file, while "ß" stays apart from "SS" and a surrogate stays itself.
#pragma once

#include <string>
#include <string_view>

namespace qo {

// The unit's simple upper case where that is one BMP character; otherwise the unit itself.
char16_t FoldedNameUnit(char16_t unit);

// A UTF-8 name with every character of the BMP folded as above. Characters beyond the BMP and
// bytes that start no well-formed UTF-8 sequence are kept unchanged.
std::string FoldedName(std::string_view utf8);
// A wide name folded unit by unit; units above U+FFFF (wchar_t of 32 bits) stay unchanged.
std::wstring FoldedName(std::wstring_view name);

// Whether the file system takes the two names for one.
bool SameName(std::string_view a, std::string_view b);
bool SameName(std::wstring_view a, std::wstring_view b);

}  // namespace qo
