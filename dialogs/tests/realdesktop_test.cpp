// The program on a real desktop: its own X server (Xvfb), a real notification
// area (trayer), the built executable against a simulated board, driven with
// xdotool like an operator would and photographed with ImageMagick's import.
// Skipped only where Xvfb is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/helpers.h"
#include "dialogs/traymenulayout.h"
#include "dialogs/usernetframes.h"
#include "dialogs/usernetgeometry.h"
#include "platform/instancelock.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"
#include "tools/pty/ptyboardsim.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr auto kDeadline = 60s;  // generous for a loaded machine and sanitizer builds

fs::path BuildDir() {
  if (const char* dir = std::getenv("QZ_BUILD_DIR"); dir && *dir) return dir;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::optional<fs::path> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::steady_clock::duration deadline = kDeadline) {
  // Checks may start tools; a slower pace keeps the desktop responsive.
  return qztest::PollUntil(pred, deadline, [] {}, 20ms);
}

// A child process with its own environment; killed and reaped on destruction.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Kill(); }

  // keepFd: a descriptor the child keeps open (for Xvfb's -displayfd).
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
             const fs::path& output, int keepFd = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string dir = cwd.string();
    const std::string out = output.string();
    m_pid = ::fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      for (int other = 3; other < 1024; ++other) {
        if (other != keepFd) ::close(other);
      }
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    return true;
  }
  std::optional<int> WaitExit(std::chrono::steady_clock::duration deadline = kDeadline) {
    int status = 0;
    if (m_pid <= 0) return std::nullopt;
    if (!WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, deadline)) return std::nullopt;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  pid_t Pid() const { return m_pid; }
  bool IsRunning() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    if (!WaitExit(10s) && m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// A window found in the X window tree: id, size and absolute position.
struct XWindow {
  std::string id;
  int w = 0, h = 0, x = 0, y = 0;
};

class RealDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = FindProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    char tmpl[] = "/tmp/qz_desktop_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    fs::create_directories(m_root / "bin" / "data");
    fs::create_directories(m_root / "cwd");
    fs::create_directories(m_root / "lock");
    m_shots = BuildDir() / "screenshots";
    fs::create_directories(m_shots);

    ASSERT_TRUE(StartX()) << ReadFile(m_root / "xvfb.txt");
  }

  // The X server picks a free display number itself and writes it to the pipe.
  bool StartX() {
    const auto xvfb = FindProgram("Xvfb");
    int fds[2];
    if (!xvfb || ::pipe(fds) != 0) return false;
    const bool started = m_xvfb.Start({xvfb->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                       "1280x800x24", "-nolisten", "tcp"},
                                      BaseEnv(), m_root, m_root / "xvfb.txt", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (started && number.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
      char buf[32];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
  }

  // The notification area, bottom right, and its panel window. When the panel
  // cannot reach our X server (seen once on a machine running two test trees at
  // once: "cannot open display"), one fresh X server and panel are tried.
  void StartTray() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) {
        m_trayer.Kill();
        m_xvfb.Kill();
        ASSERT_TRUE(StartX()) << ReadFile(m_root / "xvfb.txt");
      }
      ASSERT_TRUE(m_trayer.Start({Tool("trayer"), "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", "200", "--heighttype", "pixel", "--height", "28"},
                                 DesktopEnv(), m_root, m_root / "trayer.txt"));
      bool panel = false;
      WaitUntil([&] { return (panel = FindInTree("\"panel\"", "").has_value()) || !m_trayer.IsRunning(); });
      if (panel) return;
    }
    FAIL() << "no notification area: " << ReadFile(m_root / "trayer.txt");
  }

  void TearDown() override {
    m_server.Kill();
    m_trayer.Kill();
    m_xvfb.Kill();
    if (!m_root.empty()) fs::remove_all(m_root);
  }

  // Starts a copy of the program (so that its data/ folder is ours) on a free
  // board port, on our display; returns the port (0 on failure).
  std::uint16_t StartServer(const std::string& moreIni = "") {
    const std::uint16_t port = FreePort();
    if (port == 0) return 0;
    fs::copy_file(BuildDir() / "qzlocalserver", m_root / "bin" / "qzlocalserver");
    std::ofstream(m_root / "bin" / "data" / "default.ini")
        << "[SysInfo]\nLocalWFPort=" << port << "\nState=0\n" << moreIni;
    auto env = DesktopEnv();
    env.push_back("QZ_INSTANCE_DIR=" + (m_root / "lock").string());
    if (!m_server.Start({(m_root / "bin" / "qzlocalserver").string()}, env, m_root / "cwd",
                        m_root / "cwd" / "stdout.txt")) {
      return 0;
    }
    return port;
  }
  std::string Log() const { return ReadFile(m_root / "cwd" / "main.log"); }

  // The environment without the display choices of whoever runs the tests.
  static std::vector<std::string> BaseEnv() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      // The widget tests' offscreen platform, a session bus (whose tray would
      // replace the X one) and any display of the caller stay out.
      if (name == "QT_QPA_PLATFORM" || name == "QZ_HEADLESS" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
          name == "DBUS_SESSION_BUS_ADDRESS" || name == "QZ_INSTANCE_DIR") {
        continue;
      }
      env.push_back(entry);
    }
    return env;
  }
  std::vector<std::string> DesktopEnv() const {
    auto env = BaseEnv();
    env.push_back("DISPLAY=" + m_display);
    return env;
  }
  static std::string Tool(const std::string& name) {
    const auto path = FindProgram(name);
    return path ? path->string() : "/usr/bin/" + name;
  }

  // Runs an X tool on our display and returns what it printed. The tools read
  // window names in their locale's encoding: in the C locale (LANG unset, as in a
  // bare container) a Chinese title comes back as bytes that match nothing. So
  // they get a UTF-8 locale whatever the caller's; C.UTF-8 is in every glibc.
  std::string Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + m_display + " LC_ALL=C.UTF-8 " + command + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
      ::pclose(pipe);
    }
    return out;
  }

  // The first window of the tree whose line holds `text`, below a window whose
  // line holds `under` (anywhere when empty).
  std::optional<XWindow> FindInTree(const std::string& text, const std::string& under) const {
    static const std::regex kLine(R"(^(\s*)(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)");
    std::istringstream tree(Run("xwininfo -root -tree"));
    int underIndent = under.empty() ? -1 : -2;  // -2: not inside `under` yet
    for (std::string line; std::getline(tree, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, kLine)) continue;
      const int indent = static_cast<int>(m[1].length());
      if (underIndent >= 0 && indent <= underIndent) underIndent = -2;
      if (underIndent == -2 && line.find(under) != std::string::npos) {
        underIndent = indent;
        continue;
      }
      if (underIndent == -2 || line.find(text) == std::string::npos) continue;
      return XWindow{m[2], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
    }
    return std::nullopt;
  }
  bool IsViewable(const std::string& id) const {
    return Run("xwininfo -id " + id).find("IsViewable") != std::string::npos;
  }
  // The mapped top-level window of the given size whose title is `name` (the
  // toolkit may add " — " and the program's name). Found by the UTF-8 name
  // (_NET_WM_NAME) that xwininfo lists: the legacy name that a name search reads
  // is written in the program's locale, and in the C locale a Chinese title
  // there is mangled.
  std::optional<XWindow> VisibleTopLevel(const std::string& name, int w, int h) const {
    std::istringstream tree(Run("xwininfo -root -children"));
    for (std::string line; std::getline(tree, line);) {
      const std::size_t at = line.find(" \"" + name);
      const std::size_t end = at + 2 + name.size();
      if (at == std::string::npos || end >= line.size() || (line[end] != '"' && line[end] != ' ')) continue;
      std::istringstream fields(line);
      std::string id;
      fields >> id;
      const std::string info = Run("xwininfo -id " + id);
      std::smatch m;
      static const std::regex kGeo(R"(Absolute upper-left X:\s+(-?\d+)[\s\S]*Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)[\s\S]*Height:\s+(\d+))");
      if (!std::regex_search(info, m, kGeo)) continue;
      XWindow win{id, std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
      if (win.w == w && win.h == h && info.find("IsViewable") != std::string::npos) return win;
    }
    return std::nullopt;
  }
  // The tray icon once it is embedded, viewable and stays where the panel put it.
  std::optional<XWindow> WaitForIcon() const {
    std::optional<XWindow> icon;
    std::optional<XWindow> previous;
    const bool settled = WaitUntil([&] {
      previous = icon;
      icon = FindInTree("(\"qzlocalserver\"", "\"panel\"");
      if (!icon || !IsViewable(icon->id)) return false;
      return previous && previous->id == icon->id && previous->x == icon->x && previous->y == icon->y &&
             previous->w == icon->w && previous->h == icon->h;
    });
    return settled ? icon : std::nullopt;
  }
  // Right-clicks the icon and waits until the menu is mapped. A click the program
  // has not taken (an icon just embedded) is repeated at the icon's current place
  // only after a long wait; a repeated click only shows the menu again.
  std::optional<XWindow> OpenMenu() const {
    const int menuH = CTrayMenuLayout().PaintHeight();
    std::optional<XWindow> menu;
    WaitUntil([&] {
      const auto icon = WaitForIcon();
      if (!icon) return false;
      Run("xdotool mousemove " + std::to_string(icon->x + icon->w / 2) + " " + std::to_string(icon->y + icon->h / 2) +
          " click 3");
      return WaitUntil(
          [&] { return (menu = VisibleTopLevel("QZLocalServer", CTrayMenuLayout::kWidth, menuH)).has_value(); },
          20s);
    }, 3 * kDeadline);
    return menu;
  }
  void Screenshot(const std::string& name) const {
    Run("import -window root '" + (m_shots / name).string() + "'");
    EXPECT_TRUE(fs::exists(m_shots / name)) << name;
  }
  std::string Diagnostics() const {
    return "server output:\n" + ReadFile(m_root / "cwd" / "stdout.txt") + "\nlog:\n" +
           ReadFile(m_root / "cwd" / "main.log");
  }

  fs::path m_root;
  fs::path m_shots;
  std::string m_display;
  Child m_xvfb;
  Child m_trayer;
  Child m_server;
};

TEST_F(RealDesktopTest, TrayMenuOpensTheBoardListAndQuits) {
  StartTray();
  if (HasFatalFailure()) return;
  const std::uint16_t port = StartServer();
  ASSERT_NE(port, 0);

  // A board joins; its greeting shows the server handled it.
  CBoardSimulator board;
  ASSERT_TRUE(WaitUntil([&] { return board.Connect("127.0.0.1", port) || !m_server.IsRunning(); }));
  ASSERT_TRUE(board.IsConnected()) << Diagnostics();
  ASSERT_TRUE(board.Identify("DESK01", 3));
  ASSERT_TRUE(board.WaitForFrames(1, kDeadline)) << Diagnostics();

  // The icon is embedded in the notification area's panel.
  const auto icon = WaitForIcon();
  ASSERT_TRUE(icon) << Run("xwininfo -root -tree") << Diagnostics();

  // Right click: the menu opens next to the pointer, on the screen.
  auto menu = OpenMenu();
  ASSERT_TRUE(menu) << Diagnostics();
  // Above the pointer (bottom 4 pixels over it), inside the screen's right edge.
  EXPECT_EQ(menu->y + menu->h, icon->y + icon->h / 2 - 4);
  EXPECT_LE(menu->x + menu->w, 1280);
  // Hover "连接管理" so that the screenshot shows the frame, then click it.
  const int itemX = menu->x + 60;
  Run("xdotool mousemove " + std::to_string(itemX) + " " + std::to_string(menu->y + 10) + " mousemove " +
      std::to_string(itemX) + " " + std::to_string(menu->y + 45));
  Screenshot("desktop_menu.png");
  Run("xdotool click 1");

  // The board network list appears and lists the board: select all, lock, and
  // the board receives the lock command.
  namespace geo = usernet::geometry;
  std::optional<XWindow> list;
  ASSERT_TRUE(WaitUntil([&] { return (list = VisibleTopLevel("本地网络信息", geo::kDialogW, geo::kDialogH)).has_value(); }))
      << Diagnostics();
  // The list took the activation: the menu hid itself.
  EXPECT_TRUE(WaitUntil([&] { return !IsViewable(menu->id); }));
  auto clickAt = [&](const geo::tagRect& r) {
    Run("xdotool mousemove " + std::to_string(list->x + r.CenterX()) + " " + std::to_string(list->y + r.CenterY()) +
        " click 1");
  };
  const std::vector<std::uint8_t> lockFrame = HexToBytes(usernet::BuildLockFrame(true));
  auto boardLocked = [&] {
    for (const auto& f : board.Received()) {
      if (f == lockFrame) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] {
    // The list fills from the board registry when shown; retry the clicks
    // until the row is there and checked.
    clickAt(geo::kSelectAll);
    clickAt(geo::kLock);
    return WaitUntil(boardLocked, 2s);
  })) << Diagnostics();
  Screenshot("desktop_board_list.png");

  // "退出" ends the program through the normal shut-down, with status 0 and
  // its lock released.
  menu = OpenMenu();
  ASSERT_TRUE(menu) << Diagnostics();
  Run("xdotool mousemove " + std::to_string(itemX) + " " + std::to_string(menu->y + 10) + " mousemove " +
      std::to_string(itemX) + " " + std::to_string(menu->y + 75) + " click 1");
  const auto status = m_server.WaitExit();
  ASSERT_TRUE(status) << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();
  EXPECT_NE(ReadFile(m_root / "cwd" / "main.log").find("LocalServer Stop"), std::string::npos) << Diagnostics();
  ::setenv("QZ_INSTANCE_DIR", (m_root / "lock").c_str(), 1);
  CInstanceLock lock("QZLocalServerClassApp");
  EXPECT_EQ(lock.Acquire(), CInstanceLock::Result::kAcquired);
  ::unsetenv("QZ_INSTANCE_DIR");
  EXPECT_TRUE(board.WaitClosed(kDeadline));
}

}  // namespace

namespace {

TEST_F(RealDesktopTest, WithoutANotificationAreaTheServerRunsOnWithoutTheIcon) {
  const std::uint16_t port = StartServer();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(WaitUntil([&] { return Log().find("No notification area") != std::string::npos || !m_server.IsRunning(); }));
  EXPECT_EQ(Log().find("No notification area"), Log().rfind("No notification area")) << "logged once";
  // Still serving boards.
  CBoardSimulator board;
  ASSERT_TRUE(board.Connect("127.0.0.1", port)) << Diagnostics();
  ASSERT_TRUE(board.Identify("DESK02", 3));
  EXPECT_TRUE(board.WaitForFrames(1, kDeadline)) << Diagnostics();
  EXPECT_FALSE(FindInTree("(\"qzlocalserver\"", "").has_value() && IsViewable(FindInTree("(\"qzlocalserver\"", "")->id));
  // A terminate ends it like the exit item.
  ::kill(m_server.Pid(), SIGTERM);
  const auto status = m_server.WaitExit();
  ASSERT_TRUE(status) << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();
}

TEST_F(RealDesktopTest, TrayMenuOpensTheBoardSetUpDialogWhichDrawsTheAttachedBoard) {
  StartTray();
  if (HasFatalFailure()) return;
  // The board attached over USB, named by the setting.
  CPtyBoardSimulator attached;
  ASSERT_TRUE(attached.Start());
  ASSERT_NE(StartServer("[Device]\nPath=" + attached.Path() + "\n"), 0);
  const auto menu = OpenMenu();
  ASSERT_TRUE(menu) << Diagnostics();
  // "系统设置", the first item, clicked once: the item toggles the dialog, so a
  // second click could close it again. The menu is mapped, so the click lands.
  const int itemX = menu->x + 60;
  Run("xdotool mousemove " + std::to_string(itemX) + " " + std::to_string(menu->y + 20) + " mousemove " +
      std::to_string(itemX) + " " + std::to_string(menu->y + 15) + " click 1");
  std::optional<XWindow> dlg;
  ASSERT_TRUE(WaitUntil([&] { return (dlg = VisibleTopLevel("板子配置", 1280, 800)).has_value(); }, 3 * kDeadline))
      << Diagnostics();

  // "连接" leads the button row at the top left: the device opens and asks the
  // board who it is. Clicked once too: the button toggles, and a second click
  // made while a slow machine still opens the device would close it again.
  auto asked = [&] {
    for (const auto& c : attached.Commands()) {
      if (c.cmd == 0x03) return true;
    }
    return false;
  };
  Run("xdotool mousemove " + std::to_string(dlg->x + 60) + " " + std::to_string(dlg->y + 20) + " click 1");
  ASSERT_TRUE(WaitUntil(asked, 3 * kDeadline)) << Diagnostics();

  // A round stroke; the drawing area shows ink once the dialog drew it.
  attached.PenDown(25400 + 8000, 15240);
  for (int i = 1; i <= 72; ++i) {
    const double a = 2.0 * 3.14159265358979 * i / 72;
    attached.PenMove(25400 + static_cast<int>(8000 * std::cos(a)), 15240 + static_cast<int>(8000 * std::sin(a)),
                     3000);
  }
  attached.PenUp(25400 + 8000, 15240);
  const fs::path shot = m_shots / "desktop_board_set.png";
  EXPECT_TRUE(WaitUntil([&] {
    Screenshot("desktop_board_set.png");
    const std::string dark = Run("convert '" + shot.string() + "' -crop 1100x600+100+100 -format '%[fx:minima.intensity]' info:");
    return !dark.empty() && std::stod(dark) < 0.2;
  })) << Diagnostics();
  ::kill(m_server.Pid(), SIGTERM);
  const auto status = m_server.WaitExit();
  ASSERT_TRUE(status) << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();
}

}  // namespace
