// The board network list over loopback: the real board server, board sender,
// board switches and board sweep over the meeting registry, simulated boards,
// the list made and shown through CDesktopDialogs, and the UI thread's queue
// drained on this (the toolkit's) thread.
#include "dialogs/usernetdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <mutex>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/boardsweep.h"
#include "app/eventloop.h"
#include "app/tests/boardrig.h"
#include "boardproto/boardcmd.h"
#include "common/helpers.h"
#include "dialogs/desktopdialogs.h"
#include "dialogs/drawdlg.h"
#include "dialogs/desktoploopdriver.h"
#include "dialogs/messagebox.h"
#include "dialogs/tests/accessibletoggle.h"
#include "dialogs/tests/inertlinks.h"
#include "dialogs/tests/qtestapp.h"
#include "dialogs/usernetframes.h"
#include "net/qzboardinfo.h"
#include "net/uploadtable.h"
#include "tools/boardsim.h"
#include "tools/pollwait.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 30s;  // generous for sanitizer builds

template <class W>
W* Find(QWidget& root, const char* name) {
  for (W* w : root.findChildren<W*>()) {
    if (w->accessibleName() == QString::fromUtf8(name)) return w;
  }
  return nullptr;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class UserNetDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list's cards and recognition settings are never reached here.
    m_dialogs = std::make_unique<CDesktopDialogs>(
        tagDesktopLinks{m_rig.meetings, m_rig.sender, m_rig.switches, m_rig.switches, m_rig.tests, m_inert,
                        m_inert}, m_loop);
    ASSERT_TRUE(m_rig.server.Start(0));
    m_port = m_rig.server.GetListenPort();
    m_rig.sender.Start();
    m_dialogs->ToggleUserNetDlg();
    m_dlg = m_dialogs->UserNetDlg();
    ASSERT_NE(m_dlg, nullptr);
    ASSERT_TRUE(m_dlg->isVisible());
    m_dlg->SetMessageBox(&m_box);
  }
  void TearDown() override {
    m_loop.Quit();
    EXPECT_TRUE(WaitFor([&] { return m_driver.Finished(); }));
    // The server's shut-down order: threads, links, then the dialogs.
    m_rig.sender.Stop();
    m_rig.server.Stop();
    m_dialogs->CloseAll();
    m_dialogs.reset();
  }

  template <class Pred>
  bool WaitFor(Pred pred) {
    return qztest::PollUntil(pred, kDeadline, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
  }

  std::unique_ptr<CBoardSimulator> Board(const std::string& id) {
    auto sim = std::make_unique<CBoardSimulator>();
    EXPECT_TRUE(sim->Connect("127.0.0.1", m_port));
    EXPECT_TRUE(sim->Identify(id, 3));
    EXPECT_TRUE(WaitFor([&] {
      auto b = m_rig.meetings.FindBoard(id);
      return b && b->m_nState.load() == kBoardOnline;
    }));
    return sim;
  }

  int RowOf(const std::string& id) const {
    for (int row = 0; row < m_dlg->Grid()->rowCount(); ++row) {
      if (m_dlg->Grid()->item(row, 1)->text() == QString::fromStdString(id)) return row;
    }
    return -1;
  }
  void Check(const std::string& id) {
    const int row = RowOf(id);
    ASSERT_GE(row, 0) << id;
    m_dlg->Grid()->item(row, 1)->setCheckState(Qt::Checked);
  }
  QString Cell(const std::string& id, int col) const {
    const int row = RowOf(id);
    return row < 0 ? QStringLiteral("<no row>") : m_dlg->Grid()->item(row, col)->text();
  }

  // Frames a board received (upper-case hexadecimal) with the given command byte.
  static std::vector<std::string> Frames(const CBoardSimulator& sim, int cmd) {
    std::vector<std::string> out;
    for (const auto& f : sim.Received()) {
      if (f.size() > 2 && f[2] == cmd) out.push_back(BytesToHexUpper(f.data(), f.size()));
    }
    return out;
  }
  void Click(const char* caption) {
    auto* b = Find<QAbstractButton>(*m_dlg, caption);
    ASSERT_NE(b, nullptr) << caption;
    b->click();
  }
  void SetText(const char* caption, const QString& text) {
    if (auto* e = Find<QLineEdit>(*m_dlg, caption)) e->setText(text);
    else if (auto* p = Find<QPlainTextEdit>(*m_dlg, caption)) p->setPlainText(text);
    else FAIL() << caption;
  }

  QApplication& m_app = qtestapp::App();  // before any toolkit object
  CEventLoop m_loop;
  CDesktopLoopDriver m_driver{m_loop};
  CUploadTable m_uploads;  // outlives the dialogs
  CBoardRig m_rig{m_loop};
  CInertLinks m_inert;
  // Removals reach the list as on the desktop.
  CBoardSweep m_sweep{m_rig.meetings, m_loop, [this] { m_dialogs->BoardsRemoved(); }};
  std::unique_ptr<CDesktopDialogs> m_dialogs;
  CUserNetDlg* m_dlg = nullptr;
  CRecordingMessageBox m_box;
  std::uint16_t m_port = 0;
};

TEST_F(UserNetDlgTest, SendsEachCommandToTheCheckedBoardsOnly) {
  auto b1 = Board("B1");
  auto b2 = Board("B2");
  m_dlg->RefreshList();
  Check("B1");
  std::optional<cfgone::tagCfgOneValues> config;
  m_dlg->SetConfigRunner([&](QWidget*) { return config; });

  cfgone::tagCfgOneValues wifi;
  wifi.mode = 1;
  wifi.ssid = L"ab";
  wifi.password = L"12345678";
  wifi.ip = {192, 168, 1, 20};
  wifi.port = 8899;
  cfgone::tagCfgOneValues start;
  start.mode = 0;
  start.startMode = 2;

  struct Case {
    const char* what;
    std::function<void()> act;
    int cmd;
    std::string frame;
  } cases[] = {
      {"text with a background colour, large, bottom",
       [&] {
         SetText("发送内容:", QStringLiteral("AB\r\nD"));
         Find<QRadioButton>(*m_dlg, "底部")->click();
         SetText("第X个:", QStringLiteral("2"));
         SetText("颜色值:", QStringLiteral("F800"));
         SetText("颜色数:", QString());
         SetText("颜色列表:", QString());
         Click("添加");
         Click("发送");
       },
       0x57, "FEFE57000A0000" "0401" "81" "41420A44" "02F800"},
      {"lock", [&] { Click("锁定"); }, 0x63, "FEFE630001000001"},
      {"unlock", [&] { Click("解锁"); }, 0x63, "FEFE630001000000"},
      {"Wi-Fi", [&] { config = wifi; Click("配置"); }, 0x30,
       "FEFE30001400000601C0A8011422C302086162" "3132333435363738"},
      {"start mode NB", [&] { config = start; Click("配置"); }, 0x54, "FEFE540001000003"},
      {"strength", [&] { Click("强度"); }, -1, Upper(m_rig.config.GetStrengthCmd())},
      {"concurrency test",
       [&] {
         SetText("间隔:", QStringLiteral("20"));
         SetText("次数:", QStringLiteral("3"));
         Click("开始测试");
       },
       0x1C, Upper(CServerConfig::MakeTestCmd(3, 20))},
  };
  for (auto& c : cases) {
    const int cmd = c.cmd >= 0 ? c.cmd : HexToBytes(c.frame)[2];
    const std::size_t before = Frames(*b1, cmd).size();
    c.act();
    EXPECT_TRUE(WaitFor([&] { return Frames(*b1, cmd).size() > before; })) << c.what;
    const auto got = Frames(*b1, cmd);
    ASSERT_FALSE(got.empty()) << c.what;
    EXPECT_EQ(got.back(), c.frame) << c.what;
  }
  EXPECT_TRUE(m_box.shown.empty());
  EXPECT_TRUE(m_dlg->ShowsStrength(m_rig.meetings.FindBoard("B1")));
  EXPECT_NE(Find<QPushButton>(*m_dlg, "结束测试"), nullptr);
  Click("结束测试");
  EXPECT_NE(Find<QPushButton>(*m_dlg, "开始测试"), nullptr);
  EXPECT_FALSE(m_rig.tests.IsTesting(m_rig.meetings.FindBoard("B1")));

  // The unchecked board got none of it (its greeting aside).
  for (int cmd : {0x57, 0x63, 0x30, 0x54, 0x1C}) EXPECT_TRUE(Frames(*b2, cmd).empty()) << cmd;
}

TEST_F(UserNetDlgTest, RefusalsShowTheirMessageAndSendNothing) {
  auto b1 = Board("B1");
  m_dlg->RefreshList();
  Check("B1");
  m_dlg->SetConfigRunner([](QWidget*) { return std::nullopt; });  // cancelled

  struct Case {
    const char* what;
    QString text, count, entries;
    const char* message;  // nullptr: no message
  } cases[] = {
      {"empty text", QString(), QString(), QString(), usernet::kMsgEmptyText},
      {"as many colours as characters", QStringLiteral("ABC"), QStringLiteral("3"), QStringLiteral("01F800"),
       usernet::kMsgTooManyColours},
      {"text over 255 GBK bytes", QString(128, QChar(0x4f60)), QString(), QString(), usernet::kMsgTextTooLong},
      {"colour entries not hexadecimal", QStringLiteral("ABC"), QStringLiteral("1"), QStringLiteral("01F8G0"),
       usernet::kMsgBadColours},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SetText("发送内容:", c.text);
    SetText("颜色数:", c.count);
    SetText("颜色列表:", c.entries);
    Click("发送");
    if (c.message) expected.push_back(c.message);
  }
  SetText("第X个:", QStringLiteral("200"));
  SetText("颜色值:", QStringLiteral("F800"));
  Click("添加");
  expected.push_back(usernet::kMsgBadColourPosition);
  Click("配置");
  SetText("次数:", QStringLiteral("0"));
  Click("开始测试");
  EXPECT_NE(Find<QPushButton>(*m_dlg, "开始测试"), nullptr);
  EXPECT_EQ(m_box.shown, expected);

  // A lock frame after them all: once it arrived, nothing else can still come.
  Click("锁定");
  EXPECT_TRUE(WaitFor([&] { return !Frames(*b1, 0x63).empty(); }));
  for (int cmd : {0x57, 0x30, 0x54, 0x1C}) EXPECT_TRUE(Frames(*b1, cmd).empty()) << cmd;
}

TEST_F(UserNetDlgTest, ListsOnlineLockedAndDroppedBoards) {
  auto online = Board("ON1");
  auto locked = Board("LOCK1");
  ASSERT_TRUE(locked->Send(boardcmd::MakeCmdFrame(boardcmd::kCmdLFlag, std::string("\x01", 1))));
  auto dropped = Board("OFF1");
  dropped->Close();
  ASSERT_TRUE(WaitFor([&] { return m_rig.meetings.FindBoard("OFF1")->m_nState.load() == kBoardOffline; }));
  ASSERT_TRUE(WaitFor([&] { return m_rig.meetings.FindBoard("LOCK1")->m_bLFlag.load(); }));
  m_dlg->RefreshList();
  // The timer fills the columns.
  EXPECT_TRUE(WaitFor([&] { return Cell("LOCK1", 2) == QStringLiteral("在线(L)"); }));
  EXPECT_EQ(Cell("ON1", 2), QStringLiteral("在线"));
  EXPECT_EQ(Cell("OFF1", 2), QStringLiteral("断线"));
  EXPECT_EQ(Cell("ON1", 3), QStringLiteral("1"));
  EXPECT_EQ(Find<QLineEdit>(*m_dlg, "在线数:")->text(), QStringLiteral("2"));
  EXPECT_TRUE(m_dlg->grab().save(QString::fromStdString(qtestapp::ScreenshotPath("usernetdlg.png").string())));

  // The sweep drops the offline board and then removes it: the shown list
  // rebuilds without it; until then its row kept its own reference.
  std::shared_ptr<tagQZBoardInfo> held = m_rig.meetings.FindBoard("OFF1");
  for (int pass = 0; pass < 8 && m_rig.meetings.FindBoard("OFF1"); ++pass) m_sweep.SweepOnce();
  ASSERT_EQ(m_rig.meetings.FindBoard("OFF1"), nullptr);
  EXPECT_TRUE(WaitFor([&] { return RowOf("OFF1") < 0; }));
  EXPECT_GE(RowOf("ON1"), 0);
  EXPECT_GE(RowOf("LOCK1"), 0);
  EXPECT_EQ(held->m_nState.load(), kBoardDropped);
  held.reset();
  m_dlg->UpdateList();  // rows only hold live records

  // Closing hides the list; the menu item shows it again.
  m_dlg->close();
  EXPECT_FALSE(m_dlg->isVisible());
  m_dialogs->ToggleUserNetDlg();
  EXPECT_TRUE(m_dlg->isVisible());
  EXPECT_EQ(m_dialogs->UserNetDlg(), m_dlg);
}

}  // namespace

namespace {

// Clear makes the checked boards count from their current point: the packets
// column starts again, and the upload side, which keeps its own cursor, is asked
// to send from point 0; the sent column reads that cursor.
TEST_F(UserNetDlgTest, ClearCountsFromHereAndStartsTheUploadAgain) {
  auto b1 = Board("B1");
  auto b2 = Board("B2");
  for (auto* sim : {b1.get(), b2.get()}) ASSERT_EQ(sim->StreamStroke(4, 0, 100, 100, 50, 0), 4);
  const auto r1 = m_rig.meetings.FindBoard("B1");
  const auto r2 = m_rig.meetings.FindBoard("B2");
  ASSERT_TRUE(WaitFor([&] { return r1->GetPointCount() == 4 && r2->GetPointCount() == 4; }));
  for (const auto& board : {r1, r2}) {
    m_uploads.Request(board, [](CUploadCursor::State& s) {
      s.position = 3;
      return true;
    });
  }
  m_dlg->SetUploads(&m_uploads);
  m_dlg->RefreshList();
  m_dlg->UpdateList();
  EXPECT_EQ(Cell("B1", 4), QStringLiteral("4"));
  EXPECT_EQ(Cell("B1", 7), QStringLiteral("3"));

  Check("B1");
  Click("清除");
  EXPECT_EQ(r1->m_nPacketBase.load(), 4);
  EXPECT_EQ(m_uploads.Position(r1), 0);
  EXPECT_EQ(Cell("B1", 4), QStringLiteral("0"));
  EXPECT_EQ(Cell("B1", 7), QStringLiteral("-4"));
  // The unchecked board keeps its counts.
  EXPECT_EQ(r2->m_nPacketBase.load(), 0);
  EXPECT_EQ(m_uploads.Position(r2), 3);
  EXPECT_EQ(Cell("B2", 4), QStringLiteral("4"));
  EXPECT_EQ(Cell("B2", 7), QStringLiteral("3"));
}

TEST_F(UserNetDlgTest, OpensTheOtherDialogsOnceAndTogglesThem) {
  // "互动" needs a current meeting.
  Find<QPushButton>(*m_dlg, "互动")->click();
  EXPECT_TRUE(m_dlg->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly).empty());
  ASSERT_TRUE(m_rig.meetings.AddMeeting("M1", "", 0, 0));
  m_rig.meetings.MakeCurrent("M1", 0);
  Find<QPushButton>(*m_dlg, "互动")->click();
  const auto opened = m_dlg->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0]->isVisible());
  Find<QPushButton>(*m_dlg, "互动")->click();
  EXPECT_FALSE(opened[0]->isVisible());
  EXPECT_EQ(m_dlg->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly).size(), 1u);

  // The settings dialog: made on the first toggle, hidden by the second.
  m_dialogs->ToggleSysSetDlg();
  QWidget* settings = m_dialogs->SysSetDlg();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  m_dialogs->ToggleSysSetDlg();
  EXPECT_EQ(m_dialogs->SysSetDlg(), settings);
  EXPECT_FALSE(settings->isVisible());

  // The list itself: hidden by the second toggle, the same window again after.
  m_dialogs->ToggleUserNetDlg();
  EXPECT_FALSE(m_dlg->isVisible());
  m_dialogs->ToggleUserNetDlg();
  EXPECT_EQ(m_dialogs->UserNetDlg(), m_dlg);
  EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(UserNetDlgTest, DrawOpensTheViewForTheCheckedBoardsAndClosesIt) {
  auto b1 = Board("D1");
  auto b2 = Board("D2");
  auto b3 = Board("D3");
  m_dlg->RefreshList();
  Find<QPushButton>(*m_dlg, "绘制")->click();  // nothing checked: no view
  EXPECT_EQ(m_dialogs->DrawDlg(), nullptr);
  Check("D1");
  Check("D3");
  Find<QPushButton>(*m_dlg, "绘制")->click();
  CDrawDlg* view = m_dialogs->DrawDlg();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  ASSERT_EQ(view->Regions().size(), 2u);
  EXPECT_TRUE(view->IsDrawing());
  Find<QPushButton>(*m_dlg, "绘制")->click();
  EXPECT_EQ(m_dialogs->DrawDlg(), view);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(view->IsDrawing());
}

// Check boxes and radio buttons act on a change of their state however it came:
// through the accessibility interface's toggle (as assistive tools do, with no
// click) or by a click, once for each change.
TEST_F(UserNetDlgTest, ChecksActOnTheirStateHoweverItChanged) {
  auto b1 = Board("S1");
  auto b2 = Board("S2");
  m_dlg->RefreshList();
  auto checkedRows = [&] {
    std::vector<std::string> ids;
    for (int row = 0; row < m_dlg->Grid()->rowCount(); ++row) {
      const QTableWidgetItem* item = m_dlg->Grid()->item(row, 1);
      if (item->checkState() == Qt::Checked) ids.push_back(item->text().toStdString());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  auto toggle = [&](const char* caption) {
    auto* box = Find<QAbstractButton>(*m_dlg, caption);
    ASSERT_NE(box, nullptr) << caption;
    ASSERT_TRUE(qztest::ToggleAccessibly(box)) << caption;
  };
  using Ids = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> act;
    Ids checked;
  } const cases[] = {
      {"全选 toggled accessibly checks every row", [&] { toggle("全选"); }, Ids{"S1", "S2"}},
      {"全选 toggled back unchecks them", [&] { toggle("全选"); }, Ids{}},
      {"反选 toggled accessibly inverts the rows", [&] { toggle("反选"); }, Ids{"S1", "S2"}},
      {"反选 clicked inverts them once",
       [&] {
         m_dlg->Grid()->item(RowOf("S1"), 1)->setCheckState(Qt::Unchecked);
         Click("反选");
       },
       Ids{"S1"}},
      {"全选 clicked checks every row once", [&] { Click("全选"); }, Ids{"S1", "S2"}},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(checkedRows(), c.checked) << c.what;
  }

  // A content template chosen accessibly fills the text.
  auto* text = Find<QPlainTextEdit>(*m_dlg, "发送内容:");
  ASSERT_NE(text, nullptr);
  text->setPlainText(QStringLiteral("x"));
  toggle("NB");
  EXPECT_EQ(text->toPlainText(), QString::fromUtf8(usernet::kTemplateNB));
  toggle("Wifi");
  EXPECT_EQ(text->toPlainText(), QString::fromUtf8(usernet::kTemplateWifi));
}

}  // namespace
