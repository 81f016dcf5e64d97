// The C runtime's default ("C" locale) wide-to-narrow conversion, as the programs use it for
// registry values and process image paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qo {

// Converts up to the first zero character, at most maxBytes bytes. In the "C" locale a wide
// character 0-255 becomes the same byte; the first character above 255 cannot be converted and
// ends the text there (what came before it is kept).
std::string NarrowInCLocale(std::wstring_view wide, std::size_t maxBytes);

// The text of a registry string value as the registry returned it: only the first `bytes`
// bytes of `data` are looked at (a value need not end in a zero character, and an odd last byte
// is no character), then converted as above into at most bytes - 1 bytes.
std::string NarrowRegistryText(const wchar_t* data, std::size_t bytes);

// The image path buffer of the process walks: 512 bytes including the terminating zero.
inline constexpr std::size_t kImagePathNarrowBufferSize = 512;

// True when the image path, converted as above into 512 bytes, contains "MivoPlayer.exe"
// as a plain, case-sensitive byte substring.
bool ImagePathNamesPlayer(std::wstring_view imagePath);

}  // namespace qo
