#include "dialogs/syssetlogic.h"

void CSysSetLogic::Init() {
  mouseX = host_.MouseX();
  mouseY = host_.MouseY();
}

const char* CSysSetLogic::StressTestCaption() const { return testing_ ? "结束测试" : "开始测试"; }

void CSysSetLogic::StressTest() {
  if (!testing_) {
    if (interval > 0 && count > 0) host_.RunSendTest(count, interval);
    testing_ = true;  // shown even when nothing was started, so the next click stops
    return;
  }
  host_.StopSendTest();
  testing_ = false;
}

void CSysSetLogic::MouseSet() {
  if (mouseX >= 0 && mouseY >= 0) host_.SetMouse(mouseValid, hoverValid, mouseX, mouseY);
}

void CSysSetLogic::ToggleHeartbeat() {
  heartbeat = !heartbeat;
  host_.SetHeartbeat(heartbeat, restart);
}

void CSysSetLogic::ToggleDataLog() {
  dataLog = !dataLog;
  host_.SetDataLog(dataLog);
}

void CSysSetLogic::ToggleLowPass() {
  lowPass = !lowPass;
  host_.SetFilter(lowPass);
}

void CSysSetLogic::ToggleRestart() {
  restart = !restart;
  host_.SetHeartbeat(heartbeat, restart);
}

