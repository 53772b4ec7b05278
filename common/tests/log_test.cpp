#include "common/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

TEST(Log, WritesPatternedLinesOnlyWhileSetUp) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qzlog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "main.log";

  QZLOG("Lost before set-up:" << 1);
  InitLog(file.string(), false, false, 10000, "[%D{%m/%d/%y %H:%M:%S,%q} %-5p] - %m%n");
  QZLOG("WFServer Start:" << 8899);
  ShutdownLog();
  QZLOG("Lost after shut-down:" << 2);

  std::ifstream in(file);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d,\d{3} DEBUG\] - WFServer Start:8899)")))
      << lines[0];
  fs::remove_all(dir);
}

}  // namespace
