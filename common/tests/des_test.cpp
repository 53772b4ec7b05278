#include "common/des.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "common/globals.h"
#include "common/guidhelper.h"
#include "common/helpers.h"

namespace {

// Bytes of a standard vector in the block's order: reversed.
std::string Reversed(const char* hex) {
  const auto bytes = HexToBytes(hex);
  std::string text(bytes.rbegin(), bytes.rend());
  return text;
}

std::string ToStandardHex(const std::bitset<64>& block) {
  std::string text = BitsetToChars(block);
  std::reverse(text.begin(), text.end());
  return BytesToHex(text);
}

TEST(Des, KnownAnswersWithBytesReversed) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
  };
  for (const auto& c : cases) {
    g_desKey = CharToBitset(Reversed(c.key).c_str());
    DesGenerateKeys();
    const std::bitset<64> plain = CharToBitset(Reversed(c.plain).c_str());
    const std::bitset<64> cipher = DesEncrypt(plain);
    EXPECT_EQ(ToStandardHex(cipher), c.cipher) << c.key << " " << c.plain;
    EXPECT_EQ(DesDecrypt(cipher), plain) << c.key;
  }
}

TEST(Des, DecryptUndoesEncryptForAnyBlock) {
  std::mt19937_64 rng(7);
  for (int k = 0; k < 4; ++k) {
    g_desKey = std::bitset<64>(rng());
    DesGenerateKeys();
    for (int i = 0; i < 16; ++i) {
      const std::bitset<64> block(rng());
      EXPECT_EQ(DesDecrypt(DesEncrypt(block)), block);
    }
  }
}

TEST(Des, BitOrderOfTextAndHalves) {
  const std::bitset<64> block = CharToBitset("\x01\x00\x00\x00\x00\x00\x00\x80");
  EXPECT_TRUE(block[0]);
  EXPECT_TRUE(block[63]);
  EXPECT_EQ(block.count(), 2u);
  EXPECT_EQ(BitsetToChars(block), std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8));
  // Rotation toward the first bit: the first bit wraps to the last.
  EXPECT_EQ(DesShiftLeft(std::bitset<28>(1u << 27), 1), std::bitset<28>(1));
  EXPECT_EQ(DesShiftLeft(std::bitset<28>(0b0011), 2), std::bitset<28>(0b1100));
  EXPECT_EQ(DesShiftLeft(std::bitset<28>(0x0ABCDEF), 28), std::bitset<28>(0x0ABCDEF));
}

TEST(Des, SelfTestRoundTrips) { EXPECT_TRUE(CGuidHelper::DesSelfTest()); }

}  // namespace
