#include "platform/instancelock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qz_lock_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_env.emplace("QZ_INSTANCE_DIR", m_dir.string());
  }
  void TearDown() override {
    m_env.reset();
    fs::remove_all(m_dir);
  }
  fs::path m_dir;
  std::optional<ScopedEnv> m_env;
};

struct FolderCase {
  const char* what;
  std::optional<std::string> instanceDir;
  std::optional<std::string> runtimeDir;
  std::string expected;
};

TEST(InstanceLockFolder, FollowsTheEnvironment) {
  const FolderCase cases[] = {
      {"test override wins", "/x/tests", "/run/user/7", "/x/tests"},
      {"runtime folder without override", std::nullopt, "/run/user/7", "/run/user/7"},
      {"trailing slashes are dropped", std::nullopt, "/run/user/7//", "/run/user/7"},
      {"empty values count as unset", "", "", "/tmp"},
      {"nothing set gives /tmp", std::nullopt, std::nullopt, "/tmp"},
  };
  for (const auto& c : cases) {
    ScopedEnv a("QZ_INSTANCE_DIR", c.instanceDir);
    ScopedEnv b("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(CInstanceLock::LockFolder(), c.expected) << c.what;
  }
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  CInstanceLock first("QZLocalServerClassApp");
  EXPECT_EQ(first.Path(), (m_dir / "QZLocalServerClassApp").string());
  ASSERT_EQ(first.Acquire(), CInstanceLock::Result::kAcquired);
  EXPECT_EQ(first.Acquire(), CInstanceLock::Result::kAcquired) << "acquiring again keeps the lock";

  CInstanceLock second("QZLocalServerClassApp");
  EXPECT_EQ(second.Acquire(), CInstanceLock::Result::kBusy);

  CInstanceLock other("AnotherApp");
  EXPECT_EQ(other.Acquire(), CInstanceLock::Result::kAcquired) << "names do not interfere";

  first.Release();
  EXPECT_EQ(second.Acquire(), CInstanceLock::Result::kAcquired);
  EXPECT_TRUE(fs::exists(first.Path())) << "the lock file stays behind";
}

TEST_F(InstanceLockTest, DestructorReleases) {
  {
    CInstanceLock first("QZLocalServerClassApp");
    ASSERT_EQ(first.Acquire(), CInstanceLock::Result::kAcquired);
  }
  CInstanceLock next("QZLocalServerClassApp");
  EXPECT_EQ(next.Acquire(), CInstanceLock::Result::kAcquired);
}

TEST_F(InstanceLockTest, FailsInsteadOfFollowingALink) {
  const fs::path target = m_dir / "target";
  fs::create_symlink(target, m_dir / "QZLocalServerClassApp");
  CInstanceLock lock("QZLocalServerClassApp");
  EXPECT_EQ(lock.Acquire(), CInstanceLock::Result::kFailed);
  EXPECT_EQ(lock.LastError(), ELOOP);
  EXPECT_FALSE(fs::exists(target)) << "the link's target is never created";
}

TEST_F(InstanceLockTest, FailsWhenTheFolderIsMissing) {
  ScopedEnv gone("QZ_INSTANCE_DIR", (m_dir / "missing").string());
  CInstanceLock lock("QZLocalServerClassApp");
  EXPECT_EQ(lock.Acquire(), CInstanceLock::Result::kFailed);
  EXPECT_EQ(lock.LastError(), ENOENT);
}

}  // namespace
