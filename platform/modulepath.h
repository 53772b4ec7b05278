// Where the running executable lives: data/default.ini and input/ sit beside it.
// Paths are UTF-8 with '/' separators.
#pragma once

#include <string>
#include <string_view>

namespace qz::platform {
// Full path of the running executable (/proc/self/exe); "" when it cannot be read.
// Any thread.
std::string GetModuleFileName();
// The executable's folder with its trailing '/'. Any thread.
std::string GetModuleFolder();
// The executable's folder, then subFolder and '/' when subFolder is not empty, then
// fileName when it is not empty: ("data", "default.ini") gives <folder>/data/default.ini.
// Any thread.
std::string BuildModulePath(std::string_view subFolder, std::string_view fileName);
// The same rule from a given folder (which must end in '/'); what the above uses.
std::string JoinModulePath(std::string folder, std::string_view subFolder,
                           std::string_view fileName);
}  // namespace qz::platform
