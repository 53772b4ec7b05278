#include "bench/benchfiles.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class BenchFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(::testing::TempDir()) / ("benchfiles_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    fs::remove_all(m_dir);
  }
  static std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path m_dir;
  bool m_mounted = false;
};

// A save replaces the file whole or not at all: a failure leaves the old file
// (or whatever stood at the path) as it was, says why, and leaves nothing behind.
TEST_F(BenchFilesTest, ASaveReplacesTheFileWholeOrLeavesItAsItWas) {
  struct Case {
    const char* what;
    const char* target;   // relative to the folder
    bool targetIsFolder;  // a folder holding one file stands at the target
    const char* old;      // the file there before, or null
    bool written;
  } const cases[] = {
      {"a new file is written", "new.in", false, nullptr, true},
      {"an existing file is replaced by the new bytes", "page.in", false, "old request", true},
      {"a folder with a file in it cannot be replaced", "busy.in", true, nullptr, false},
      {"a path through a file names no folder", "plain/page.in", false, nullptr, false},
  };
  ASSERT_TRUE(qz::bench::WriteFileBytes((m_dir / "plain").string(), "a file, not a folder"));
  for (const Case& c : cases) {
    const fs::path target = m_dir / c.target;
    if (c.targetIsFolder) {
      fs::create_directories(target);
      ASSERT_TRUE(qz::bench::WriteFileBytes((target / "inside").string(), "x"));
    }
    if (c.old != nullptr) {
      ASSERT_TRUE(qz::bench::WriteFileBytes(target.string(), c.old));
    }
    const std::set<std::string> before = Entries(m_dir);

    std::string reason;
    EXPECT_EQ(qz::bench::WriteFileBytes(target.string(), "new request", &reason), c.written) << c.what;
    if (c.written) {
      EXPECT_EQ(qz::bench::ReadFileToString(target.string()), "new request") << c.what;
      std::set<std::string> expected = before;
      expected.insert(c.target);
      EXPECT_EQ(Entries(m_dir), expected) << c.what;
    } else {
      EXPECT_FALSE(reason.empty()) << c.what;
      EXPECT_EQ(Entries(m_dir), before) << c.what;
      if (c.targetIsFolder) {
        EXPECT_EQ(Entries(target), std::set<std::string>{"inside"}) << c.what;
      }
    }
  }
  EXPECT_EQ(qz::bench::ReadFileToString((m_dir / "plain").string()), "a file, not a folder");
}

// On a full file system the old file keeps every byte, and the save says so.
TEST_F(BenchFilesTest, AFullFileSystemKeepsTheOldFile) {
  if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno) << ")";
  }
  m_mounted = true;
  const std::string target = (m_dir / "page.in").string();
  const std::string old(20000, 'o');
  ASSERT_TRUE(qz::bench::WriteFileBytes(target, old));
  std::string reason;
  EXPECT_FALSE(qz::bench::WriteFileBytes(target, std::string(200000, 'n'), &reason));
  EXPECT_EQ(reason, std::strerror(ENOSPC));
  EXPECT_EQ(qz::bench::ReadFileToString(target), old);
  EXPECT_EQ(Entries(m_dir), std::set<std::string>{"page.in"});
  // The message the bench shows names the file.
  EXPECT_EQ(qz::bench::SaveFailedText(target, reason), "保存失败:" + target + " (" + reason + ")");
}

}  // namespace
