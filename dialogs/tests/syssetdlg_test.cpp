// The system settings dialog offscreen: what the controls read and send.
#include "dialogs/syssetdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "dialogs/tests/accessibletoggle.h"
#include "dialogs/tests/qtestapp.h"
#include "tools/manualexecutor.h"

namespace {

class CallLog final : public ISysSetHost {
 public:
  void RunSendTest(int count, int interval) override { calls.push_back("test " + std::to_string(count) + "/" + std::to_string(interval)); }
  void StopSendTest() override { calls.push_back("stop"); }
  void SetMouse(bool pointerOn, bool hoverOn, int x, int y) override {
    calls.push_back("mouse " + std::to_string(pointerOn) + std::to_string(hoverOn) + " " + std::to_string(x) + "," +
                    std::to_string(y));
  }
  void SetHeartbeat(bool heartbeat, bool restart) override {
    calls.push_back("heartbeat " + std::to_string(heartbeat) + std::to_string(restart));
  }
  void SetDataLog(bool on) override { calls.push_back("log " + std::to_string(on)); }
  void SetFilter(bool on) override { calls.push_back("filter " + std::to_string(on)); }
  int MouseX() override { return 36; }
  int MouseY() override { return 30; }
  std::vector<std::string> calls;
};

template <class W>
W* Named(QWidget& dlg, const QString& name) {
  for (W* w : dlg.findChildren<W*>()) {
    if (w->accessibleName() == name) return w;
  }
  return nullptr;
}

TEST(SysSetDlg, ControlsReadWhatTheOperatorTypedAndSendAtOnce) {
  qtestapp::App();
  CallLog host;
  CManualExecutor ui;  // the test's thread is the UI thread
  CSysSetDlg dlg(host, ui);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("本地系统设置"));
  auto* mouseX = Named<QLineEdit>(dlg, QStringLiteral("Mouse X:"));
  auto* count = Named<QLineEdit>(dlg, QStringLiteral("次数:"));
  auto* heartbeat = Named<QCheckBox>(dlg, QStringLiteral("心跳使能"));
  auto* dataLog = Named<QCheckBox>(dlg, QStringLiteral(" 数据日志"));
  ASSERT_TRUE(mouseX && count && heartbeat && dataLog);
  EXPECT_EQ(mouseX->text(), QStringLiteral("36"));
  EXPECT_TRUE(heartbeat->isChecked());

  mouseX->setText(QStringLiteral("12"));
  dlg.MouseButton()->click();
  heartbeat->click();
  dataLog->click();
  count->setText(QStringLiteral("20"));
  dlg.StressButton()->click();
  EXPECT_EQ(dlg.StressButton()->text(), QStringLiteral("结束测试"));
  dlg.StressButton()->click();
  EXPECT_EQ(dlg.StressButton()->text(), QStringLiteral("开始测试"));
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"mouse 10 12,30", "heartbeat 01", "log 0", "test 20/1", "stop"}));

  dlg.show();
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(qtestapp::ScreenshotPath("syssetdlg.png").string())));
}

// The boxes that send at once do so on a change of their state however it came:
// through the accessibility interface's toggle (no click) or by a click, once
// each; the dialog writing its own boxes sends nothing.
TEST(SysSetDlg, BoxesSendOnceForEveryChangeOfState) {
  qtestapp::App();
  struct Case {
    const char* caption;
    bool accessibly;
    std::string sent;
  } const cases[] = {
      {"心跳使能", true, "heartbeat 01"}, {"心跳使能", false, "heartbeat 01"},
      {" 数据日志", true, "log 0"},       {" 数据日志", false, "log 0"},
      {"低通滤波", true, "filter 1"},     {"低通滤波", false, "filter 1"},
      {"重启使能", true, "heartbeat 10"}, {"重启使能", false, "heartbeat 10"},
  };
  for (const Case& c : cases) {
    CallLog host;
    CManualExecutor ui;  // the test's thread is the UI thread
    CSysSetDlg dlg(host, ui);
    auto* box = Named<QCheckBox>(dlg, QString::fromUtf8(c.caption));
    ASSERT_NE(box, nullptr) << c.caption;
    const bool before = box->isChecked();
    if (c.accessibly) {
      ASSERT_TRUE(qztest::ToggleAccessibly(box)) << c.caption;
    } else {
      box->click();
    }
    EXPECT_NE(box->isChecked(), before) << c.caption;
    EXPECT_EQ(host.calls, std::vector<std::string>{c.sent}) << c.caption << (c.accessibly ? " accessibly" : " clicked");
    // The stress button writes every box back: nothing more is sent for them.
    dlg.StressButton()->click();
    dlg.StressButton()->click();
    EXPECT_EQ(host.calls.size(), 3u) << c.caption;
  }
}

}  // namespace
