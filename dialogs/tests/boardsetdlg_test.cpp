#include "dialogs/boardsetdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "boardproto/boardcmd.h"
#include "common/serverconfig.h"
#include "device/devicelib.h"
#include "dialogs/desktopdialogs.h"
#include "dialogs/boardcanvas.h"
#include "dialogs/tests/inertlinks.h"
#include "dialogs/messagebox.h"
#include "dialogs/tests/qtestapp.h"
#include "dialogs/wificfgcheck.h"
#include "dialogs/wificfgdlg.h"
#include "tools/pty/ptyboardsim.h"

namespace {
using namespace std::chrono_literals;
constexpr int kDeadlineMs = 10000;
constexpr auto kWifiPause = 150ms;
constexpr auto kSerialPause = 50ms;

int InkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      n += image.pixel(x, y) != CBoardCanvas::kBackground ? 1 : 0;
    }
  }
  return n;
}

class BoardSetDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtestapp::App();
    ASSERT_TRUE(sim.Start());
    device.SetDevicePath(sim.Path());
    dlg = std::make_unique<CBoardSetDlg>(device, qtestapp::Ui(), &box);
    dlg->SetPacing(kWifiPause, kSerialPause);
    dlg->show();
  }
  void TearDown() override {
    dlg.reset();
    device.ResetLib();
  }

  void Connect() {
    QTest::mouseClick(dlg->ConnectButton(), Qt::LeftButton);
    ASSERT_EQ(dlg->StateEdit()->text(), QStringLiteral("设备已打开"));
  }
  void OpenChild() {
    QTest::mouseClick(dlg->ConfigButton(), Qt::LeftButton);
    ASSERT_TRUE(dlg->WifiDlg()->isVisible());
    // Showing refreshes: the board's serial comes back into the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->WifiDlg()->SerialEdit()->text().isEmpty(); }, kDeadlineMs));
  }
  std::vector<CPtyBoardSimulator::Command> CommandsOf(int cmd) const {
    std::vector<CPtyBoardSimulator::Command> out;
    for (auto& c : sim.Commands()) {
      if (c.cmd == cmd) {
        out.push_back(c);
      }
    }
    return out;
  }

  CPtyBoardSimulator sim;
  CDeviceLib device;
  CRecordingMessageBox box;
  std::unique_ptr<CBoardSetDlg> dlg;
};

TEST_F(BoardSetDlgTest, ConnectDrawKeysAndUnplug) {
  EXPECT_EQ(dlg->StateEdit()->text(), QStringLiteral("设备已关闭"));
  EXPECT_EQ(dlg->ConnectButton()->text(), QStringLiteral("连接"));
  EXPECT_FALSE(dlg->ConfigButton()->isEnabled());
  Connect();
  EXPECT_EQ(dlg->ConnectButton()->text(), QStringLiteral("断开"));
  EXPECT_TRUE(dlg->ConfigButton()->isEnabled());
  const QImage& image = dlg->Canvas()->Image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), qRgb(249, 205, 173));
  EXPECT_EQ(InkPixels(image), 0);

  // Two strokes: a zig-zag and an arc, in board units (50800 x 30480).
  sim.PenDown(8000, 8000);
  for (int i = 1; i <= 12; ++i) {
    sim.PenMove(8000 + i * 1500, 8000 + (i % 2) * 3000, 2000 + i * 400);
  }
  sim.PenUp(26000, 8000);
  sim.PenDown(30000, 20000);
  for (int i = 1; i <= 16; ++i) {
    sim.PenMove(30000 + i * 800, 20000 - i * i * 40, 6000);
  }
  sim.PenUp(42800, 9760);
  sim.Key(3, 0);
  sim.Key(0, 6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->SoftKeyEdit()->text() == QStringLiteral("6"); }, kDeadlineMs));
  EXPECT_EQ(dlg->HardKeyEdit()->text(), QStringLiteral("3"));
  EXPECT_GT(InkPixels(image), 200);
  // The ink is black and lies where the board put it: the first stroke's start.
  const int x = image.width() * 8000 / 50800;
  const int y = image.height() * 8000 / 30480;
  bool dark = false;
  for (int dy = -3; dy <= 3 && !dark; ++dy) {
    for (int dx = 0; dx <= 20 && !dark; ++dx) {
      dark = qGray(image.pixel(x + dx, y + dy)) < 60;
    }
  }
  EXPECT_TRUE(dark);
  EXPECT_TRUE(dlg->grab().save(QString::fromStdString(qtestapp::ScreenshotPath("boardsetdlg.png").string())));

  sim.Unplug();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->StateEdit()->text() == QStringLiteral("设备已关闭"); }, kDeadlineMs));
  EXPECT_EQ(dlg->ConnectButton()->text(), QStringLiteral("连接"));
  EXPECT_FALSE(dlg->ConfigButton()->isEnabled());
  QTest::mouseClick(dlg->ClearButton(), Qt::LeftButton);
  EXPECT_EQ(InkPixels(dlg->Canvas()->Image()), 0);
}

TEST_F(BoardSetDlgTest, WifiSettingsGoOutThreeTimesPacedThenAreReadBack) {
  Connect();
  OpenChild();
  CWifiCfgDlg* child = dlg->WifiDlg();
  child->SsidEdit()->setText(QStringLiteral(" abcd "));
  child->PasswordEdit()->setText(QStringLiteral("12345678"));
  child->IpEdit()->setText(QStringLiteral("192.168.1.10"));
  child->PortEdit()->setText(QStringLiteral("8899"));
  QTest::mouseClick(child->SetWifiButton(), Qt::LeftButton);
  EXPECT_TRUE(box.shown.empty());
  EXPECT_TRUE(dlg->SendsRunning());
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(child->SetWifiButton()->isEnabled());
  EXPECT_TRUE(child->SsidEdit()->text().isEmpty()) << "the fields are emptied before sending";

  // The board answers the read-back with what it was sent, which fills the fields.
  ASSERT_TRUE(QTest::qWaitFor([&] { return child->SsidEdit()->text() == QStringLiteral("abcd"); }, kDeadlineMs));
  EXPECT_EQ(child->PasswordEdit()->text(), QStringLiteral("12345678"));
  EXPECT_EQ(child->IpEdit()->text(), QStringLiteral("192.168.1.10"));
  EXPECT_EQ(child->PortEdit()->text(), QStringLiteral("8899"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->SendsRunning() && child->SetWifiButton()->isEnabled(); },
                              kDeadlineMs));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  const auto wifi = CommandsOf(0x30);
  ASSERT_EQ(wifi.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> expected{static_cast<std::uint8_t>(i + 1), 0x01, 192, 168, 1, 10, 0x22, 0xC3,
                                             4, 8, 'a', 'b', 'c', 'd', '1', '2', '3', '4', '5', '6', '7', '8'};
    EXPECT_EQ(wifi[static_cast<std::size_t>(i)].payload, expected) << "send " << i + 1;
  }
  const auto query = CommandsOf(0x31);
  ASSERT_FALSE(query.empty());
  EXPECT_EQ(query.back().payload, std::vector<std::uint8_t>{1});
  EXPECT_LT(wifi[2].at, query.back().at) << "read back after the third send";
  EXPECT_TRUE(child->grab().save(QString::fromStdString(qtestapp::ScreenshotPath("wificfgdlg.png").string())));
}

// Holds the paced sends after the first step's pause until the test opens it.
class FirstPauseGate {
 public:
  void operator()(std::size_t step) {
    if (step != 0) {
      return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = true;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_open; });
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return m_held; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = true;
    }
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_held = false;
  bool m_open = false;
};

TEST_F(BoardSetDlgTest, NothingReachesTheBoardBetweenTheNetworkSettingsFrames) {
  Connect();
  OpenChild();
  auto gate = std::make_shared<FirstPauseGate>();
  dlg->SetPauseGate([gate](std::size_t step) { (*gate)(step); });
  // Opens the gate however the test ends, so the dialog's sequencer can stop.
  struct Opener {
    std::shared_ptr<FirstPauseGate> gate;
    ~Opener() { gate->Open(); }
  } opener{gate};
  CWifiCfgDlg* child = dlg->WifiDlg();
  child->SsidEdit()->setText(QStringLiteral("abcd"));
  child->PasswordEdit()->setText(QStringLiteral("12345678"));
  child->IpEdit()->setText(QStringLiteral("192.168.1.10"));
  child->PortEdit()->setText(QStringLiteral("8899"));
  const std::size_t before = sim.Commands().size();
  QTest::mouseClick(child->SetWifiButton(), Qt::LeftButton);
  ASSERT_TRUE(gate->WaitHeld());

  // During the first pause: a read, a refresh (hiding and showing the child)
  // and a disconnect.
  QTest::mouseClick(child->ReadButton(), Qt::LeftButton);
  QTest::mouseClick(dlg->ConfigButton(), Qt::LeftButton);
  QTest::mouseClick(dlg->ConfigButton(), Qt::LeftButton);
  ASSERT_TRUE(child->isVisible());
  QTest::mouseClick(dlg->ConnectButton(), Qt::LeftButton);
  EXPECT_EQ(box.shown, std::vector<std::string>{CBoardSetDlg::kBusyText});
  ASSERT_EQ(device.GetConnectState(), 1) << "the disconnect went through";
  EXPECT_EQ(dlg->StateEdit()->text(), QStringLiteral("设备已打开"));
  // The board's heartbeat is answered at once: whatever the presses sent
  // would have reached the board before that answer.
  ASSERT_TRUE(sim.SendRaw(boardcmd::MakeCmdFrame(boardcmd::kCmdReply, std::string("x"))));
  ASSERT_TRUE(sim.WaitForCommands(before + 2, std::chrono::milliseconds(kDeadlineMs)));
  auto since = [&] {
    std::vector<int> cmds;
    const auto all = sim.Commands();
    for (std::size_t i = before; i < all.size(); ++i) {
      cmds.push_back(all[i].cmd);
    }
    return cmds;
  };
  EXPECT_EQ(since(), (std::vector<int>{0x30, 0x0F}));

  gate->Open();
  // Then the rest of the sequence with its read-back, and after it what waited.
  const std::vector<int> expected{0x30, 0x0F, 0x30, 0x30, 0x31, 0x31, CDeviceLib::kInfoRequestCmd};
  ASSERT_TRUE(QTest::qWaitFor([&] { return since().size() >= expected.size(); }, kDeadlineMs));
  EXPECT_EQ(since(), expected);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->SendsRunning() && child->SetWifiButton()->isEnabled(); },
                              kDeadlineMs));
  // Free again: a disconnect now goes through.
  QTest::mouseClick(dlg->ConnectButton(), Qt::LeftButton);
  EXPECT_EQ(device.GetConnectState(), 0);
  EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(BoardSetDlgTest, NetworkEntriesTheBoardCannotHoldAreRefusedAtTheForm) {
  Connect();
  OpenChild();
  CWifiCfgDlg* child = dlg->WifiDlg();
  struct Case {
    const char* what;
    QString ssid, password, ip;
    const char* message;  // nullptr: sent and read back into the fields
  };
  const Case cases[] = {
      {"an octet of 2^32", QStringLiteral("abcd"), QStringLiteral("12345678"), QStringLiteral("1.4294967296.2.3"),
       CWifiCfgCheck::kIpForm},
      {"a first octet of 2^32 + 10", QStringLiteral("abcd"), QStringLiteral("12345678"),
       QStringLiteral("4294967306.1.2.3"), CWifiCfgCheck::kIpForm},
      {"a password of 64", QStringLiteral("abcd"), QString(64, QLatin1Char('p')), QStringLiteral("10.1.2.3"),
       CWifiCfgCheck::kPasswordLong},
      {"a password of 63 goes out and comes back", QStringLiteral("abcd"), QString(63, QLatin1Char('p')),
       QStringLiteral("10.1.2.3"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.shown.clear();
    const std::size_t wifiBefore = CommandsOf(0x30).size();
    child->SsidEdit()->setText(c.ssid);
    child->PasswordEdit()->setText(c.password);
    child->IpEdit()->setText(c.ip);
    child->PortEdit()->setText(QStringLiteral("8899"));
    QTest::mouseClick(child->SetWifiButton(), Qt::LeftButton);
    if (c.message != nullptr) {
      EXPECT_EQ(box.shown, std::vector<std::string>{c.message});
      EXPECT_FALSE(dlg->SendsRunning());
      EXPECT_EQ(CommandsOf(0x30).size(), wifiBefore);
      EXPECT_EQ(child->PasswordEdit()->text(), c.password) << "entries stay after a refusal";
      continue;
    }
    EXPECT_TRUE(box.shown.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->PasswordEdit()->text() == c.password; }, kDeadlineMs));
    EXPECT_EQ(child->SsidEdit()->text(), c.ssid);
    EXPECT_EQ(child->IpEdit()->text(), c.ip);
    EXPECT_EQ(CommandsOf(0x30).size(), wifiBefore + 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->SendsRunning() && child->SetWifiButton()->isEnabled(); },
                                kDeadlineMs));
  }
}

TEST_F(BoardSetDlgTest, EntriesThatFailTheChecksSendNothing) {
  Connect();
  OpenChild();
  CWifiCfgDlg* child = dlg->WifiDlg();
  const std::size_t before = sim.Commands().size();
  child->SerialEdit()->setText(QStringLiteral("RJM2QT194900012"));
  QTest::mouseClick(child->SetSerialButton(), Qt::LeftButton);
  child->SsidEdit()->setText(QStringLiteral("abcd"));
  child->PasswordEdit()->setText(QStringLiteral("1234567"));
  QTest::mouseClick(child->SetWifiButton(), Qt::LeftButton);
  EXPECT_EQ(box.shown, (std::vector<std::string>{CWifiCfgCheck::kSerialForm, CWifiCfgCheck::kPasswordShort}));
  EXPECT_EQ(child->SerialEdit()->text(), QStringLiteral("RJM2QT194900012")) << "entries stay after a refusal";
  EXPECT_FALSE(dlg->SendsRunning());
  EXPECT_EQ(sim.Commands().size(), before);
  dlg->SendBoardCommand("FEFE3");
  EXPECT_EQ(box.shown.back(), "命令长度错误!");
}

TEST_F(BoardSetDlgTest, SerialIsWrittenThenReadBackThroughTheDeviceInformation) {
  Connect();
  OpenChild();
  CWifiCfgDlg* child = dlg->WifiDlg();
  child->SerialEdit()->setText(QStringLiteral("RJM2QT19495555"));
  QTest::mouseClick(child->SetSerialButton(), Qt::LeftButton);
  EXPECT_TRUE(child->SerialEdit()->text().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return child->SerialEdit()->text() == QStringLiteral("RJM2QT19495555"); },
                              kDeadlineMs));
  const auto serial = CommandsOf(0x01);
  ASSERT_EQ(serial.size(), 1u);
  const std::string sent(serial[0].payload.begin(), serial[0].payload.end());
  EXPECT_EQ(sent, "RJM2QT19495555");
  const auto info = CommandsOf(CDeviceLib::kInfoRequestCmd);
  ASSERT_FALSE(info.empty());
  EXPECT_LT(serial[0].at, info.back().at) << "the information is asked for after the serial number";
}

TEST_F(BoardSetDlgTest, RepliesFillTheFieldsOnlyWhenSoundAndShown) {
  Connect();
  auto reply = [](int s, int w, const std::string& texts) {
    std::vector<std::uint8_t> body{0, 0, 10, 0, 0, 7, 0x1F, 0x90, static_cast<std::uint8_t>(s),
                                   static_cast<std::uint8_t>(w)};
    for (char c : texts) {
      body.push_back(static_cast<std::uint8_t>(c));
    }
    return boardcmd::MakeCmdFrame(50, body.data(), static_cast<int>(body.size()));
  };
  struct Case {
    const char* what;
    bool shown;
    std::vector<std::uint8_t> frame;
    const char* ssid;  // what the field shows afterwards
  };
  const Case cases[] = {
      {"a child that is hidden takes nothing", false, reply(3, 8, "netpassword"), ""},
      {"a password running past the body", true, reply(3, 9, "netpassword"), ""},
      {"a body shorter than its header", true, boardcmd::MakeCmdFrame(50, std::string("\0\0\1\2\3\4\5\6", 8)), ""},
      {"a sound reply", true, reply(3, 8, "netpassword"), "net"},
  };
  CWifiCfgDlg* child = dlg->WifiDlg();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    child->setVisible(c.shown);
    child->SsidEdit()->clear();
    ASSERT_TRUE(sim.SendRaw(c.frame));
    // A key behind the reply marks when the reply has been handled.
    ASSERT_TRUE(sim.Key(9, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->HardKeyEdit()->text() == QStringLiteral("9"); }, kDeadlineMs));
    dlg->HardKeyEdit()->clear();
    EXPECT_EQ(child->SsidEdit()->text(), QString::fromUtf8(c.ssid));
  }
  EXPECT_EQ(child->IpEdit()->text(), QStringLiteral("10.0.0.7"));
  EXPECT_EQ(child->PortEdit()->text(), QStringLiteral("8080"));
}

TEST_F(BoardSetDlgTest, DestroyingWhileTheBoardWritesLeavesTheDeviceOpenAndCallsNobody) {
  Connect();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      if (!sim.PenMove(1000 + (i % 100) * 100, 2000) || !sim.Key(1, 1)) {
        break;
      }
    }
  });
  sim.PenDown(1000, 2000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->HardKeyEdit()->text().isEmpty(); }, kDeadlineMs));
  dlg.reset();  // callbacks are arriving all the while
  QCoreApplication::processEvents();
  stop.store(true);
  writer.join();
  EXPECT_EQ(device.GetConnectState(), 1);
}

TEST(BoardSetDlgOpener, TheMenuToggleMakesTheDialogOnceThenShowsAndHidesIt) {
  qtestapp::App();
  CPtyBoardSimulator sim;
  ASSERT_TRUE(sim.Start());
  ::setenv(CDeviceLib::kPathVariable, sim.Path().c_str(), 1);
  CServerConfig config;  // the settings the opener reads the device path from
  CInertLinks links;
  auto dialogs = std::make_unique<CDesktopDialogs>(links.Links(), qtestapp::Ui());
  dialogs->ToggleBoardSetDlg();
  auto* dlg = qobject_cast<CBoardSetDlg*>(dialogs->BoardSetDlg());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("板子配置"));
  // The process's device opens the board named by the environment.
  QTest::mouseClick(dlg->ConnectButton(), Qt::LeftButton);
  EXPECT_EQ(dlg->StateEdit()->text(), QStringLiteral("设备已打开"));
  dialogs->ToggleBoardSetDlg();
  EXPECT_FALSE(dlg->isVisible());
  dialogs->ToggleBoardSetDlg();
  EXPECT_EQ(dialogs->BoardSetDlg(), dlg);
  EXPECT_TRUE(dlg->isVisible());
  dialogs->CloseAll();
  CDeviceLib::Process().ResetLib();
  ::unsetenv(CDeviceLib::kPathVariable);
}

}  // namespace
