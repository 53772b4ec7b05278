#include "platform/modulepath.h"

#include <unistd.h>

#include <vector>

namespace qz::platform {

std::string GetModuleFileName() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string GetModuleFolder() {
  const std::string exe = GetModuleFileName();
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string JoinModulePath(std::string folder, std::string_view subFolder,
                           std::string_view fileName) {
  if (!subFolder.empty()) {
    folder += subFolder;
    folder += '/';
  }
  folder += fileName;
  return folder;
}

std::string BuildModulePath(std::string_view subFolder, std::string_view fileName) {
  return JoinModulePath(GetModuleFolder(), subFolder, fileName);
}

}  // namespace qz::platform
