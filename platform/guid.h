// Fresh GUID texts from libuuid.
#pragma once

#include <string>

namespace qz::platform {
// A random GUID as 36 lower-case characters, 8-4-4-4-12. Any thread.
std::string NewGuidText();
}  // namespace qz::platform
