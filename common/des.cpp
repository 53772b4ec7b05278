#include "common/des.h"

#include "common/globals.h"
#include "common/guidhelper.h"

namespace {

constexpr int kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr int kIPInverse[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr int kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                          23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                          41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                          44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr int kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output DES bit k (1-based) is input DES bit table[k - 1]; in indexes, the first DES
// bit of an n-bit set is index n - 1.
template <std::size_t Out, std::size_t In, std::size_t N>
std::bitset<Out> Permute(const std::bitset<In>& in, const int (&table)[N]) {
  static_assert(N == Out);
  std::bitset<Out> out;
  for (std::size_t k = 0; k < Out; ++k) out[Out - 1 - k] = in[In - static_cast<std::size_t>(table[k])];
  return out;
}

std::bitset<64> Crypt(const std::bitset<64>& block, bool decrypt) {
  const std::bitset<64> ip = Permute<64>(block, kIP);
  std::bitset<32> left, right;
  for (std::size_t i = 0; i < 32; ++i) {
    right[i] = ip[i];
    left[i] = ip[i + 32];
  }
  for (int r = 0; r < 16; ++r) {
    const std::bitset<32> next = left ^ DesRound(right, g_desSubKeys[decrypt ? 15 - r : r]);
    left = right;
    right = next;
  }
  std::bitset<64> joined;  // R followed by L
  for (std::size_t i = 0; i < 32; ++i) {
    joined[i + 32] = right[i];
    joined[i] = left[i];
  }
  return Permute<64>(joined, kIPInverse);
}

}  // namespace

std::bitset<64> CharToBitset(const char* text) {
  std::bitset<64> block;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    for (std::size_t j = 0; j < 8; ++j) block[8 * i + j] = ((byte >> j) & 1) != 0;
  }
  return block;
}

std::string BitsetToChars(const std::bitset<64>& block) {
  std::string text(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned byte = 0;
    for (std::size_t j = 0; j < 8; ++j) byte |= static_cast<unsigned>(block[8 * i + j]) << j;
    text[i] = static_cast<char>(byte);
  }
  return text;
}

std::bitset<28> DesShiftLeft(const std::bitset<28>& half, int count) {
  std::bitset<28> out;
  const int n = ((count % 28) + 28) % 28;
  for (int i = 0; i < 28; ++i) out[static_cast<std::size_t>(i)] = half[static_cast<std::size_t>((i - n + 28) % 28)];
  return out;
}

void DesGenerateKeys() {
  const std::bitset<56> key = Permute<56>(g_desKey, kPC1);
  std::bitset<28> h1, h2;
  for (std::size_t i = 0; i < 28; ++i) {
    h2[i] = key[i];
    h1[i] = key[i + 28];
  }
  for (int r = 0; r < 16; ++r) {
    h1 = DesShiftLeft(h1, kShifts[r]);
    h2 = DesShiftLeft(h2, kShifts[r]);
    std::bitset<56> joined;
    for (std::size_t i = 0; i < 28; ++i) {
      joined[i + 28] = h1[i];
      joined[i] = h2[i];
    }
    g_desSubKeys[static_cast<std::size_t>(r)] = Permute<48>(joined, kPC2);
  }
}

std::bitset<32> DesRound(const std::bitset<32>& half, const std::bitset<48>& roundKey) {
  const std::bitset<48> x = Permute<48>(half, kE) ^ roundKey;
  std::bitset<32> s;
  for (std::size_t g = 0; g < 8; ++g) {
    const std::size_t top = 47 - 6 * g;  // the group's first DES bit
    const int row = (x[top] << 1) | x[top - 5];
    const int col = (x[top - 1] << 3) | (x[top - 2] << 2) | (x[top - 3] << 1) | x[top - 4];
    const int value = kS[g][row][col];
    for (std::size_t b = 0; b < 4; ++b) s[31 - 4 * g - b] = ((value >> (3 - b)) & 1) != 0;
  }
  return Permute<32>(s, kP);
}

std::bitset<64> DesEncrypt(const std::bitset<64>& block) { return Crypt(block, false); }
std::bitset<64> DesDecrypt(const std::bitset<64>& block) { return Crypt(block, true); }

bool CGuidHelper::DesSelfTest() {
  static const char kSample[] = "QZBoard1";
  static const char kKey[] = "kT7#pw2q";
  const std::bitset<64> sample = CharToBitset(kSample);
  g_desKey = CharToBitset(kKey);
  DesGenerateKeys();
  const std::bitset<64> cipher = DesEncrypt(sample);
  // Through its text of "0" and "1", first DES bit first, and back.
  const std::bitset<64> reread(cipher.to_string());
  return BitsetToChars(DesDecrypt(reread)) == kSample;
}
