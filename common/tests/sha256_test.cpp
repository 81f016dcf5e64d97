/*
 * Checks the SHA-256 helpers against fixed digests, at the padding edges, when fed in pieces, and
 * through the strict hex text form. Sha256Of hashes a whole string, while Sha256 takes any number
 * of Update calls and a Finish that yields the digest and starts over. DigestHex and DigestFromHex
 * convert between a digest and its text.
 */
#include "common/files/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes size bytes where byte i is (7i + 3) mod 256, giving 3, 10, 17 and so on. Because 7 is odd,
// each run of 256 bytes holds every value once, with zero at i = 219, so Pattern(1000) holds every
// byte value.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // two blocks once padded
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Only the first 40 input bytes go into a failure message, so the million-byte case stays
    // readable.
    EXPECT_EQ(qo::DigestHex(qo::Sha256Of(c.input)), c.digest) << c.input.substr(0, 40);
  }
}

// Lengths around the padding's edges: 55 bytes still take the length in their own block, 56 need
// a second one; 64 and 128 are whole blocks. All bytes values occur (a zero byte included).
TEST(Sha256, LengthsAroundTheBlockEdges) {
  struct Case {
    std::size_t size;
    const char* digest;
  } const cases[] = {
      {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
      {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
      {57, "35df609437dcfea3279283ab79fd554e2bf78f8f7ae2de532d8ee300b09e8f73"},
      {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
      {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
      {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
      {111, "67d9492e628fd376e0b2efec8ca2b99b123e202cf620deb270728df979b2f73e"},
      {112, "96b928cff8528dbb99602c709a65b846cb6467acb8b722f0d758e4dc27bfc508"},
      {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
      {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
      {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
  };
  // 119 and 120 bracket the two-block limit: 119 bytes plus the one marker byte plus eight length
  // bytes make exactly 128, while 120 spills into a third block.
  for (const Case& c : cases) {
    EXPECT_EQ(qo::DigestHex(qo::Sha256Of(Pattern(c.size))), c.digest) << c.size << " bytes";
  }
}

TEST(Sha256, StreamedPiecesGiveTheDigestOfTheWhole) {
  const std::string data = Pattern(1000);
  const qo::Sha256Digest whole = qo::Sha256Of(data);
  // Each piece size slices the 1000 bytes differently, and substr clamps at the end: 999 gives a
  // piece of 999 and then one of 1, and 64 gives fifteen full pieces and a last one of 40.
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u, 999u}) {
    qo::Sha256 hash;
    for (std::size_t at = 0; at < data.size(); at += piece)
      hash.Update(std::string_view(data).substr(at, piece));
    EXPECT_EQ(hash.Finish(), whole) << "pieces of " << piece;
  }
  // Empty updates change nothing, and the object starts over after Finish.
  qo::Sha256 hash;
  hash.Update("ab");
  // The pointer-and-length overload, called with a length of zero.
  hash.Update("", 0);
  hash.Update("c");
  EXPECT_EQ(qo::DigestHex(hash.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(qo::DigestHex(hash.Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, HexTextRoundTripAndStrictParsing) {
  const qo::Sha256Digest digest = qo::Sha256Of("abc");
  const std::string hex = qo::DigestHex(digest);
  ASSERT_EQ(qo::DigestFromHex(hex), digest);
  std::string upper = hex;
  upper[0] = 'B';
  std::string blank = hex;
  blank[0] = ' ';
  // Each of these must be refused: empty, 63 and 65 characters, an uppercase digit, a character
  // that is not hex, and a space. The uppercase copy differs because this digest's text begins
  // with a lowercase 'b'.
  for (const std::string& bad : {std::string(), hex.substr(1), hex + "0", upper, hex.substr(0, 63) + "g", blank}) {
    EXPECT_FALSE(qo::DigestFromHex(bad).has_value()) << '"' << bad << '"';
  }
}

}  // namespace
