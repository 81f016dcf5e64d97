/*
 * Wraps the Windows code page conversions in two helpers: Narrow and Widen first ask for the size
 * needed, then convert into a buffer of exactly that size, and return empty text for empty input
 * or a failed size query. The public functions only choose the code page and flags, and
 * NarrowExactly adds a check that the text converts back unchanged.
 */
#include "common/text/text_convert.h"

#include <windows.h>

#include <utility>

namespace qo {
namespace {

// A failed or empty conversion gives an empty text.
std::string Narrow(UINT codePage, DWORD flags, std::wstring_view wide, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  // A null output buffer with a size of 0 makes the call return the number of bytes needed.
  const int bytes = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, usedDefault);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, narrow.data(), bytes, nullptr, usedDefault);
  return narrow;
}

std::wstring Widen(UINT codePage, std::string_view narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  const int chars = MultiByteToWideChar(codePage, 0, narrow.data(), length, nullptr, 0);
  if (chars <= 0) return {};
  std::wstring wide(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(codePage, 0, narrow.data(), length, wide.data(), chars);
  return wide;
}

}  // namespace

std::string ToActiveCodePage(std::wstring_view wide) {
  return Narrow(CP_ACP, 0, wide, nullptr);
}

std::wstring FromActiveCodePage(std::string_view narrow) {
  return Widen(CP_ACP, narrow);
}

std::string ToThreadCodePage(std::wstring_view wide) {
  return Narrow(CP_THREAD_ACP, 0, wide, nullptr);
}

std::wstring FromThreadCodePage(std::string_view narrow) {
  return Widen(CP_THREAD_ACP, narrow);
}

std::string ToActiveCodePageNoBestFit(std::wstring_view wide) {
  return Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, nullptr);
}

bool NarrowExactly(std::wstring_view wide, std::string& narrow) {
  narrow.clear();
  if (wide.empty()) return true;
  BOOL usedDefault = FALSE;
  // The used-default flag may be requested here because the code page is CP_ACP; for CP_UTF8 the
  // API requires that pointer to be null, as the UTF-8 callers pass it.
  std::string converted = Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, &usedDefault);
  // An empty result from non-empty input means the conversion failed; the round trip catches
  // characters that pass both flags but come back different.
  if (converted.empty() || usedDefault || FromActiveCodePage(converted) != wide) return false;
  narrow = std::move(converted);
  return true;
}

std::string ToUtf8(std::wstring_view wide) {
  return Narrow(CP_UTF8, 0, wide, nullptr);
}

std::wstring FromUtf8(std::string_view narrow) {
  return Widen(CP_UTF8, narrow);
}

}  // namespace qo
