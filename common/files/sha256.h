// SHA-256 (FIPS 180-4) of bytes, in one piece or streamed, and its lower-case hex text. Plain
// C++: the programs, the update client and the staging record share this one implementation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qo {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything passed in; the object starts over afterwards.
  Sha256Digest Finish();

 private:
  void Reset();
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_buffer;
  std::size_t m_buffered = 0;
  std::uint64_t m_totalBytes = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);

// 64 lower-case hexadecimal digits.
std::string DigestHex(const Sha256Digest& digest);

// The digest of exactly 64 lower-case hexadecimal digits; nothing for any other text (upper
// case included, so that one digest has one spelling).
std::optional<Sha256Digest> DigestFromHex(std::string_view hex);

}  // namespace qo
