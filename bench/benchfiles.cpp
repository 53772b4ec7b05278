#include "bench/benchfiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/helpers.h"
#include "platform/modulepath.h"

namespace qz::bench {

std::string ReadFileToString(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fputs("Open file fail\n", stdout);
    return {};
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string DefaultRequestPath() { return qz::platform::BuildModulePath("recg", "test.in"); }

std::string ResultPathFor(const std::string& requestPath) {
  const size_t slash = requestPath.find_last_of('/');
  const size_t dot = requestPath.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? requestPath.substr(0, dot) : requestPath) + ".out";
}

bool SaveRequestFile(const std::string& path, std::string_view requestUtf8) {
  return WriteFileBytes(path, Utf8ToAnsi(requestUtf8));
}

std::string ReadRequestText(const std::string& path) {
  std::string bytes = ReadFileToString(path);
  std::string joined;
  joined.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return AnsiToUtf8(joined);
}

std::string ReadRequestBody(const std::string& path) { return AnsiToUtf8(ReadFileToString(path)); }

std::string AnswerToGbk(int conversionFlag, std::string answer) {
  if (conversionFlag == 1) return answer;
  return Utf8ToAnsi(answer);
}

bool SaveResultFile(const std::string& requestPath, std::string_view answerGbk) {
  return WriteFileBytes(ResultPathFor(requestPath), answerGbk);
}

std::string ReadResultText(const std::string& path) { return AnsiToUtf8(ReadFileToString(path)); }

}  // namespace qz::bench
