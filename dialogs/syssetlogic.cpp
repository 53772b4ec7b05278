#include "dialogs/syssetlogic.h"

#include "common/uiexecutor.h"

CSysSetLogic::CSysSetLogic(ISysSetHost& host, IUiExecutor& ui) : host_(host), ui_(ui) { ui_.AssertCurrent(); }

void CSysSetLogic::Init() {
  ui_.AssertCurrent();
  mouseX = host_.MouseX();
  mouseY = host_.MouseY();
}

const char* CSysSetLogic::StressTestCaption() const { return testing_ ? "结束测试" : "开始测试"; }

void CSysSetLogic::StressTest() {
  ui_.AssertCurrent();
  if (!testing_) {
    if (interval > 0 && count > 0) host_.RunSendTest(count, interval);
    testing_ = true;  // shown even when nothing was started, so the next click stops
    return;
  }
  host_.StopSendTest();
  testing_ = false;
}

void CSysSetLogic::MouseSet() {
  ui_.AssertCurrent();
  if (mouseX >= 0 && mouseY >= 0) host_.SetMouse(mouseValid, hoverValid, mouseX, mouseY);
}

void CSysSetLogic::ToggleHeartbeat() {
  ui_.AssertCurrent();
  heartbeat = !heartbeat;
  host_.SetHeartbeat(heartbeat, restart);
}

void CSysSetLogic::ToggleDataLog() {
  ui_.AssertCurrent();
  dataLog = !dataLog;
  host_.SetDataLog(dataLog);
}

void CSysSetLogic::ToggleLowPass() {
  ui_.AssertCurrent();
  lowPass = !lowPass;
  host_.SetFilter(lowPass);
}

void CSysSetLogic::ToggleRestart() {
  ui_.AssertCurrent();
  restart = !restart;
  host_.SetHeartbeat(heartbeat, restart);
}

