/*
 * Converts between wide text and the active or thread code page by asking the Windows API for the
 * size and then filling a buffer of that size; empty input and a failed size query both give empty
 * text.
 */
#include "common/text_convert.h"

#include <windows.h>

std::string ToActiveCodePage(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  // A failed size query returns 0, which gives an empty string and skips the second call.
  std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), length, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::wstring FromActiveCodePage(std::string_view narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  const int chars = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, wide.data(), chars);
  return wide;
}

std::wstring FromThreadCodePage(std::string_view narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  const int chars = MultiByteToWideChar(CP_THREAD_ACP, 0, narrow.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_THREAD_ACP, 0, narrow.data(), length, wide.data(), chars);
  return wide;
}
