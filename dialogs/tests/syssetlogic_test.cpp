#include "dialogs/syssetlogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/manualexecutor.h"

namespace {

// Every switch the dialog pulled, as text, in order.
class RecordingHost final : public ISysSetHost {
 public:
  void RunSendTest(int count, int interval) override { Add("test " + std::to_string(count) + "/" + std::to_string(interval)); }
  void StopSendTest() override { Add("stop"); }
  void SetMouse(bool pointerOn, bool hoverOn, int x, int y) override {
    Add("mouse " + std::to_string(pointerOn) + std::to_string(hoverOn) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void SetHeartbeat(bool heartbeat, bool restart) override {
    Add("heartbeat " + std::to_string(heartbeat) + std::to_string(restart));
  }
  void SetDataLog(bool on) override { Add("log " + std::to_string(on)); }
  void SetFilter(bool on) override { Add("filter " + std::to_string(on)); }
  int MouseX() override { return 36; }
  int MouseY() override { return 30; }

  void Add(std::string call) { calls.push_back(std::move(call)); }
  std::vector<std::string> calls;
};

TEST(SysSetLogic, ControlsActAtOnce) {
  struct Case {
    const char* name;
    void (*act)(CSysSetLogic&);
    std::vector<std::string> calls;
    const char* caption;
  };
  const Case cases[] = {
      {"stress test starts with the defaults", [](CSysSetLogic& l) { l.StressTest(); }, {"test 500/1"}, "结束测试"},
      {"a count of 0 sends nothing but the caption changes",
       [](CSysSetLogic& l) {
         l.count = 0;
         l.StressTest();
       },
       {},
       "结束测试"},
      {"the next click stops the idle test",
       [](CSysSetLogic& l) {
         l.count = 0;
         l.StressTest();
         l.StressTest();
       },
       {"stop"},
       "开始测试"},
      {"mouse set with the configuration's pair", [](CSysSetLogic& l) { l.MouseSet(); }, {"mouse 10 36,30"}, "开始测试"},
      {"a mouse x of -1 sends nothing",
       [](CSysSetLogic& l) {
         l.mouseX = -1;
         l.MouseSet();
       },
       {},
       "开始测试"},
      {"heartbeat twice: off then on, with the restart value",
       [](CSysSetLogic& l) {
         l.ToggleHeartbeat();
         l.ToggleHeartbeat();
       },
       {"heartbeat 01", "heartbeat 11"},
       "开始测试"},
      {"restart keeps the heartbeat", [](CSysSetLogic& l) { l.ToggleRestart(); }, {"heartbeat 10"}, "开始测试"},
      {"data log and filter invert their defaults",
       [](CSysSetLogic& l) {
         l.ToggleDataLog();
         l.ToggleLowPass();
       },
       {"log 0", "filter 1"},
       "开始测试"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    CManualExecutor ui;  // the test's thread is the UI thread
    CSysSetLogic logic(host, ui);
    logic.Init();
    c.act(logic);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_STREQ(logic.StressTestCaption(), c.caption);
  }
}

}  // namespace
