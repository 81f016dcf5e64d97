// PNG files of a capture, for humans looking at a failed test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "capture.h"
#include "files.h"

namespace qotest {

namespace {

// Appends the low `bytes` bytes of value, least significant first, the order deflate stored-block
// lengths use: 5 with two bytes gives 05 00.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Appends all four bytes, most significant first, the order PNG chunk lengths, sizes and CRCs and
// the zlib Adler-32 sum use: 3 gives 00 00 00 03.
void PutBig(std::string& out, uint32_t value) {
  for (int i = 3; i >= 0; --i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Standard reflected CRC-32 over the bytes from start to the end of the string; the table is built
// once, on the first call.
uint32_t Crc32(const std::string& bytes, size_t start) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = start; i < bytes.size(); ++i) {
    crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutPngChunk(std::string& out, const char* type, const std::string& data) {
  PutBig(out, static_cast<uint32_t>(data.size()));
  // PNG's CRC covers the chunk's type and data but not its length, so the checksum starts at the
  // type's offset.
  const size_t typeStart = out.size();
  out.append(type, 4);
  out += data;
  PutBig(out, Crc32(out, typeStart));
}

// zlib stream of stored (uncompressed) deflate blocks: no compressor needed.
std::string StoredZlib(const std::string& raw) {
  std::string out("\x78\x01", 2);
  size_t offset = 0;
  // A do-while, so empty input still gives one final block of length 0. Each block holds at most
  // 65535 bytes, followed by the length and its ones' complement: 70000 bytes give a 65535-byte
  // block, then a last one of 4465.
  do {
    const size_t length = std::min<size_t>(65535, raw.size() - offset);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);
    PutLittle(out, static_cast<uint32_t>(length), 2);
    PutLittle(out, static_cast<uint32_t>(~length & 0xFFFF), 2);
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  // Adler-32 of the uncompressed bytes, stored big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBig(out, (b << 16) | a);
  return out;
}

}  // namespace

bool Capture::SavePng(const std::wstring& path) const {
  // An empty capture writes no file and gives false.
  if (Empty()) return false;
  std::string header;
  PutBig(header, static_cast<uint32_t>(m_width));
  PutBig(header, static_cast<uint32_t>(m_height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string raw;
  // Each row is one filter byte plus three bytes per pixel.
  raw.reserve(static_cast<size_t>(m_height) * (1 + m_width * 3));
  for (int y = 0; y < m_height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < m_width; ++x) {
      // Pixels are row-major, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
      const uint32_t pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
      raw.push_back(static_cast<char>((pixel >> 16) & 0xFF));
      raw.push_back(static_cast<char>((pixel >> 8) & 0xFF));
      raw.push_back(static_cast<char>(pixel & 0xFF));
    }
  }
  std::string out("\x89PNG\r\n\x1a\n", 8);
  PutPngChunk(out, "IHDR", header);
  PutPngChunk(out, "IDAT", StoredZlib(raw));
  // IEND has no data, so its CRC covers only the type.
  PutPngChunk(out, "IEND", "");
  return WriteWholeFile(path, out);
}

}  // namespace qotest
