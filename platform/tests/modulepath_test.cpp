#include "platform/modulepath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qz::platform::JoinModulePath;

TEST(ModulePath, FolderOfTheRunningTestEndsInSlash) {
  const std::string exe = qz::platform::GetModuleFileName();
  const std::string folder = qz::platform::GetModuleFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(std::filesystem::exists(exe));
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(exe.rfind(folder, 0), 0u);
  EXPECT_EQ(exe.find('/', folder.size()), std::string::npos);
  EXPECT_EQ(qz::platform::BuildModulePath("data", "default.ini"), folder + "data/default.ini");
}

TEST(ModulePath, JoinRules) {
  struct Case {
    const char* sub;
    const char* file;
    const char* expected;
  } cases[] = {
      {"", "", "/opt/qz/"},
      {"data", "default.ini", "/opt/qz/data/default.ini"},
      {"input", "", "/opt/qz/input/"},
      {"", "main.log", "/opt/qz/main.log"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinModulePath("/opt/qz/", c.sub, c.file), c.expected) << c.sub << "|" << c.file;
  }
}

}  // namespace
