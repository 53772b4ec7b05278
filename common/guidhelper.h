// GUID texts for owner ids.
#pragma once

#include <string>

class CGuidHelper {
 public:
  // A fresh GUID as 36 lower-case characters; owners keep its last six as their id.
  // Any thread.
  static std::string NewGuidString();
};
