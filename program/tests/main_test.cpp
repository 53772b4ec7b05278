// The program as a whole: each test runs a copy of the built executable in a
// temporary folder (data/ is resolved beside the executable) with its own lock
// folder and working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/pollwait.h"
#include "tools/recgstub.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 60s;  // generous for sanitizer builds

fs::path BuildDir() {
  if (const char* dir = std::getenv("QZ_BUILD_DIR"); dir && *dir) return dir;
  // Run by hand: the tests live in <build>/tests.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One copy of the program: <root>/<name>/qzlocalserver, run in <root>/<name>-cwd.
class Instance {
 public:
  Instance(const fs::path& root, const std::string& name, bool withDataFolder)
      : m_binDir(root / name), m_cwd(root / (name + "-cwd")) {
    fs::create_directories(m_binDir);
    fs::create_directories(m_cwd);
    // A real copy: /proc/self/exe of a symbolic link would point back into
    // the build tree.
    fs::copy_file(BuildDir() / "qzlocalserver", m_binDir / "qzlocalserver");
    if (withDataFolder) fs::create_directory(m_binDir / "data");
  }
  ~Instance() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  void Start() {
    const std::string exe = (m_binDir / "qzlocalserver").string();
    const std::string out = (m_cwd / "stdout.txt").string();
    const std::string cwd = m_cwd.string();
    m_pid = ::fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      char* const argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      ::execv(exe.c_str(), argv);
      ::_exit(127);
    }
  }

  // Exit status once the process ended within the deadline.
  std::optional<int> WaitExit() {
    int status = 0;
    const bool ended = qztest::PollUntil([&] {
      const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
      return r == m_pid;
    }, kDeadline);
    if (!ended) return std::nullopt;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool IsRunning() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
  void Signal(int signo) { ::kill(m_pid, signo); }

  bool WaitLogged(const std::string& text) {
    return qztest::PollUntil([&] { return Log().find(text) != std::string::npos || !IsRunning(); }, kDeadline) &&
           Log().find(text) != std::string::npos;
  }
  std::string Log() const { return ReadFile(m_cwd / "main.log"); }
  std::string Output() const { return ReadFile(m_cwd / "stdout.txt"); }
  const fs::path& BinDir() const { return m_binDir; }
  const fs::path& Cwd() const { return m_cwd; }

 private:
  fs::path m_binDir;
  fs::path m_cwd;
  pid_t m_pid = -1;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qz_program_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directory(m_root / "lock");
    // Children inherit it: every instance of this test shares one lock folder.
    ::setenv("QZ_INSTANCE_DIR", (m_root / "lock").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QZ_INSTANCE_DIR");
    fs::remove_all(m_root);
  }

  // Starts the instance and waits until it is up (its start line is logged).
  static void StartAndWait(Instance& instance) {
    instance.Start();
    ASSERT_TRUE(instance.WaitLogged("LocalServer Start:")) << instance.Output();
  }
  static void StopWith(Instance& instance, int signo) {
    instance.Signal(signo);
    const auto status = instance.WaitExit();
    ASSERT_TRUE(status.has_value()) << "no exit within the deadline";
    EXPECT_EQ(*status, 0) << instance.Output();
  }

  fs::path m_root;
};

TEST_F(ProgramTest, LogLinesFollowThePattern) {
  Instance a(m_root, "a", true);
  StartAndWait(a);
  StopWith(a, SIGTERM);
  const std::string log = a.Log();
  const std::regex line(R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d,\d{3} DEBUG\] - .*)");
  std::istringstream lines(log);
  std::string l;
  int count = 0;
  while (std::getline(lines, l)) {
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    ++count;
  }
  EXPECT_GE(count, 2);
  EXPECT_NE(log.find("] - LocalServer Stop\n"), std::string::npos) << "shut-down logs before the log closes";
  EXPECT_FALSE(fs::exists(a.BinDir() / "main.log")) << "the log goes to the working directory";
}

// The console shows one line saying where the server listens, logs and reads
// its settings, and nothing of the log library's own workings.
TEST_F(ProgramTest, StartLineNamesThePortsTheLogAndTheSettings) {
  Instance a(m_root, "start", true);
  std::ofstream(a.BinDir() / "data" / "default.ini") << "[SysInfo]\nLocalWFPort=0\nCenterPort=0\nState=2\n";
  StartAndWait(a);
  ASSERT_TRUE(qztest::PollUntil([&] { return a.Output().find('\n') != std::string::npos; })) << a.Output();
  StopWith(a, SIGTERM);
  const std::regex line("qzlocalserver: boards on port \\d+, work clients on port \\d+; log (.*); settings (.*)\n");
  std::smatch m;
  const std::string out = a.Output();
  ASSERT_TRUE(std::regex_match(out, m, line)) << out;
  EXPECT_EQ(fs::path(m[1].str()), a.Cwd() / "main.log");
  EXPECT_EQ(fs::path(m[2].str()), a.BinDir() / "data" / "default.ini");
}

struct SettingsCase {
  const char* what;
  bool dataFolder;
  const char* iniText;  // nullptr: no default.ini
  bool unreadable;      // the file exists but cannot be opened
  bool danglingLink;    // default.ini is a link to nowhere
  const char* logged;   // nullptr: no settings warning
  // The mode the operator gave the existing file, and the file's mode afterwards
  // (fs::perms::unknown: not looked at).
  fs::perms operatorMode = fs::perms::unknown;
  fs::perms mode = fs::perms::unknown;
};

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kGroupReads = kOwnerOnly | fs::perms::group_read;

TEST_F(ProgramTest, SettingsFileIsCreatedEmptyOnlyWhereNothingIsThere) {
  const SettingsCase cases[] = {
      {"a missing default.ini is created empty, for its owner only", true, nullptr, false, false, nullptr,
       fs::perms::unknown, kOwnerOnly},
      {"without a data folder none is made", false, nullptr, false, false, "default.ini could not be created"},
      {"an existing file is left as it is, its mode too", true, "[SysInfo]\nState=0\n", false, false, nullptr,
       kGroupReads, kGroupReads},
      {"an unreadable file is never truncated", true, "[SysInfo]\nState=2\n", true, false,
       "default.ini cannot be read"},
      {"a dangling link is not followed", true, nullptr, false, true, "default.ini cannot be read"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unreadable && ::geteuid() == 0) continue;  // root reads everything
    Instance a(m_root, "s" + std::to_string(n++), c.dataFolder);
    const fs::path ini = a.BinDir() / "data" / "default.ini";
    if (c.iniText) {
      std::ofstream(ini) << c.iniText;
      if (c.unreadable) fs::permissions(ini, fs::perms::owner_write);
      if (c.operatorMode != fs::perms::unknown) fs::permissions(ini, c.operatorMode);
    }
    if (c.danglingLink) fs::create_symlink(a.BinDir() / "elsewhere.ini", ini);
    StartAndWait(a);
    StopWith(a, SIGTERM);

    if (!c.dataFolder) {
      EXPECT_FALSE(fs::exists(a.BinDir() / "data"));
    } else if (c.danglingLink) {
      EXPECT_FALSE(fs::exists(a.BinDir() / "elsewhere.ini"));
    } else {
      ASSERT_TRUE(fs::exists(ini));
      if (c.unreadable) fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ReadFile(ini), c.iniText ? c.iniText : "") << "nothing is written into the file";
      if (c.mode != fs::perms::unknown) {
        EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, c.mode);
      }
    }
    const std::string log = a.Log();
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("default.ini"), std::string::npos) << log;
    }
  }
}

TEST_F(ProgramTest, SecondInstanceLeavesAtOnceAndTouchesNothing) {
  Instance first(m_root, "first", true);
  StartAndWait(first);
  EXPECT_TRUE(fs::exists(m_root / "lock" / "QZLocalServerClassApp"));

  Instance second(m_root, "second", true);
  second.Start();
  const auto status = second.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(std::regex_match(second.Output(), std::regex("qzlocalserver: another copy is already running \\(.*"
                                                           "QZLocalServerClassApp\\); exiting\n")))
      << second.Output();
  EXPECT_FALSE(fs::exists(second.Cwd() / "main.log"));
  EXPECT_TRUE(fs::is_empty(second.BinDir() / "data")) << "no settings file made";

  EXPECT_TRUE(first.IsRunning());
  StopWith(first, SIGTERM);
}

TEST_F(ProgramTest, SignalsEndTheProgramCleanlyAndFreeTheLock) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGINT");
    const std::string name = signo == SIGTERM ? "term" : "int";
    Instance first(m_root, name, true);
    StartAndWait(first);
    StopWith(first, signo);
    EXPECT_NE(first.Log().find("LocalServer Stop"), std::string::npos);

    Instance next(m_root, name + "-next", true);
    StartAndWait(next);  // the lock went with the first process
    StopWith(next, signo);
  }
}

// The recognition sign never reaches the log, however a service echoes it and
// however short it is: each row runs the program against a stand-in service
// that answers its init request with one reply. The init still carries the sign
// as it stands.
TEST_F(ProgramTest, RecognitionSignNeverReachesTheLog) {
  struct Case {
    const char* what;
    std::string sign;
    std::string reply;   // "{dir}": an existing folder whose name holds the sign
    const char* logged;  // shows that the reply was handled
  };
  const Case cases[] = {
      {"echoed with a JSON escape", "SIGN-7f3a9c2e1b4d6a80",
       R"({"type":"echo","note":"\u0053IGN-7f3a9c2e1b4d6a80"})", R"("type":"echo")"},
      {"a short sign echoed under Sign", "~k3", R"({"type":"echo","Sign":"~k3"})", R"("type":"echo")"},
      {"a short sign in a note", "~k3", R"({"type":"echo","note":"signed with ~k3 today"})", R"("type":"echo")"},
      {"a short sign in an output path", "~k3", R"({"type":"recg_reply","errorCode":0,"outputFile":"{dir}"})",
       "Output Unread:"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "sign" + std::to_string(n++);
    CRecgStub stub(m_root.string());
    ASSERT_TRUE(stub.Start());
    Instance a(m_root, name, true);
    std::ofstream(a.BinDir() / "data" / "default.ini")
        << "[SysInfo]\nLocalWFPort=0\nState=4\nRemoteIP=127.0.0.1\nRemotePort=" << stub.Port()
        << "\n[Recognition]\nSign=" << c.sign << "\n";
    const fs::path folder = m_root / (name + "-out" + c.sign);
    fs::create_directory(folder);
    std::string json = folder.string();
    for (std::size_t at = json.find('/'); at != std::string::npos; at = json.find('/', at + 2)) json.insert(at, "\\");
    std::string reply = c.reply;
    if (const auto at = reply.find("{dir}"); at != std::string::npos) reply.replace(at, 5, json);

    StartAndWait(a);
    ASSERT_TRUE(stub.WaitForTexts(1, kDeadline)) << a.Log();
    EXPECT_NE(stub.Texts()[0].find("\"sign\":\"" + c.sign + "\""), std::string::npos) << stub.Texts()[0];
    ASSERT_TRUE(stub.SendRaw("###" + reply + "%%%"));
    EXPECT_TRUE(a.WaitLogged(c.logged)) << a.Log();
    StopWith(a, SIGTERM);
    stub.Stop();

    const std::string log = a.Log();
    EXPECT_NE(log.find("***"), std::string::npos) << log;
    // No piece of the sign long enough to give it away: 19 of 20 characters are
    // as bad as all of them.
    const std::size_t piece = std::min<std::size_t>(c.sign.size(), 8);
    std::vector<std::string> leaked;
    for (std::size_t at = 0; at + piece <= c.sign.size(); ++at) {
      if (log.find(c.sign.substr(at, piece)) != std::string::npos) leaked.push_back(c.sign.substr(at, piece));
    }
    EXPECT_EQ(leaked, std::vector<std::string>{}) << log;
  }
}

}  // namespace
