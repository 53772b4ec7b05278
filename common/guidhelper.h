// GUID texts for owner ids, and the DES self-test (defined in common/des.cpp).
#pragma once

#include <string>

class CGuidHelper {
 public:
  // A fresh GUID as 36 lower-case characters; owners keep its last six as their id.
  // Any thread.
  static std::string NewGuidString();
  // Encrypts a built-in sample with a built-in key and decrypts it again (common/des.h);
  // true when the sample comes back. Replaces the process-wide key and round keys, so
  // it must not run beside another user of the cipher.
  static bool DesSelfTest();
};
