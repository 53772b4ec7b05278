// Single-block DES (FIPS 46-3) on 64-bit blocks held as bit sets, with the
// process-wide key g_desKey and round keys g_desSubKeys (common/globals.h).
//
// Bit order: index 63 of a block is DES bit 1, index 0 DES bit 64; likewise for the
// 48-, 32- and 28-bit parts (the highest index is the first DES bit). Text to block:
// byte i, bit j (j = 0 least significant) is index 8i + j, so a block is its 8 bytes
// read as a little-endian integer; standard test vectors apply with their bytes
// reversed.
//
// No locks: a caller that sets the key and generates round keys must not run beside
// another such caller. Encrypt/decrypt only read the round keys.
#pragma once

#include <bitset>
#include <string>

// The first 8 characters of text (which must hold at least 8) as a block.
std::bitset<64> CharToBitset(const char* text);
// The block back as 8 characters, the inverse of CharToBitset.
std::string BitsetToChars(const std::bitset<64>& block);
// Fills g_desSubKeys from g_desKey.
void DesGenerateKeys();
std::bitset<64> DesEncrypt(const std::bitset<64>& block);
std::bitset<64> DesDecrypt(const std::bitset<64>& block);
// The cipher function f(R, K).
std::bitset<32> DesRound(const std::bitset<32>& half, const std::bitset<48>& roundKey);
// Rotation of a key half by count toward its first bit.
std::bitset<28> DesShiftLeft(const std::bitset<28>& half, int count);
