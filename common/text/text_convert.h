// Every conversion between wide texts (window texts, directory walks, the registry) and narrow
// ones (files, logs, the C runtime's file calls, tool output). The C runtime's "C" locale
// conversion, a plain rule of its own, is in narrow_text.h.
#pragma once

#include <string>
#include <string_view>

namespace qo {

// The system's active code page (CP_ACP). Characters without a counterpart become the code
// page's default character.
std::string ToActiveCodePage(std::wstring_view wide);
std::wstring FromActiveCodePage(std::string_view narrow);

// The calling thread's code page (CP_THREAD_ACP).
std::string ToThreadCodePage(std::wstring_view wide);
std::wstring FromThreadCodePage(std::string_view narrow);

// The active code page form of a wide text when every character has an exact counterpart: no
// best-fit replacement (a full-width dot or backslash must not become "." or "\"), no default
// character, and the result converts back to the same text. False (narrow cleared) otherwise.
bool NarrowExactly(std::wstring_view wide, std::string& narrow);
// The code page's form for a log line: what it cannot spell becomes its default character, never a
// look-alike (a full-width dot stays no dot).
std::string ToActiveCodePageNoBestFit(std::wstring_view wide);

std::string ToUtf8(std::wstring_view wide);
std::wstring FromUtf8(std::string_view narrow);

}  // namespace qo
