// Conversions between the wide paths of directory walks and the narrow (active code page) texts
// of files, logs and the C runtime's file calls.
#pragma once

#include <string>
#include <string_view>

std::string ToActiveCodePage(std::wstring_view wide);
std::wstring FromActiveCodePage(std::string_view narrow);
// The calling thread's code page, for narrow texts shown in windows.
std::wstring FromThreadCodePage(std::string_view narrow);
