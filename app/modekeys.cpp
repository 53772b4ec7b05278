#include "app/modekeys.h"

#include <utility>

#include "app/answerkeys.h"
#include "app/boardoutput.h"
#include "app/boardsends.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"

namespace {

constexpr auto kStartModeDelay = std::chrono::milliseconds(1000);

}  // namespace

CModeKeys::CModeKeys(CMeetingRegistry& meetings, IUiExecutor& ui, IBoardOutput& out, PresetFn classPreset)
    : m_meetings(meetings), m_ui(ui), m_out(out), m_classPreset(std::move(classPreset)) {
  m_ui.AssertCurrent();
}

void CModeKeys::QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                            const std::string& second) {
  QueueBoardFrames(board, first, second,
                   [this](std::uint32_t connId, const std::string& frame) { m_out.QueueFrame(connId, frame); });
}

void CModeKeys::HandleModeKey(const std::string& boardKey, int key) {
  m_ui.AssertCurrent();
  // The member, its mode and its board in one taking of the registry's lock.
  answerkeys::ModeKeyAction action = answerkeys::ModeKeyAction::kNone;
  std::shared_ptr<tagQZBoardInfo> board;
  std::string name;
  m_meetings.WithMember(boardKey, [&](tagUserBoardInfo& member, const CMeetingInfo*,
                                      const std::shared_ptr<tagQZBoardInfo>& live) {
    action = answerkeys::DecideModeKey(member.m_nInputMode, key);
    if (action == answerkeys::ModeKeyAction::kNone || !live || live->m_nState.load() != kBoardOnline) return;
    board = live;
    if (action == answerkeys::ModeKeyAction::kEnterSetup) {
      member.m_nInputMode = 1;
      return;
    }
    name = member.m_strRecgText;
    member.ClearInput();
  });
  if (!board) return;
  if (action == answerkeys::ModeKeyAction::kEnterSetup) {
    QueueSetupFrames(board);
    return;
  }
  m_out.QueueBlankFrames(board->m_dwConnID.load());
  const int preset = answerkeys::PresetIndexOfName(name);
  if (preset < 0) return;
  const tagClassPreset values = m_classPreset(preset + 1);  // numbered from 1
  const std::string frame =
      answerkeys::BuildNetworkFrame(values.strSSID, values.strPassword, values.strServerIP, values.nServerPort);
  if (frame.empty()) {
    if (!m_bPresetWarned[preset]) {
      m_bPresetWarned[preset] = true;
      QZLOG("Wifi:ClassPreset" << (preset + 1) << " is not set; no network frame sent");
    }
    return;
  }
  m_out.SendCmd(board->m_dwConnID.load(), frame);
  // The board needs a moment to take the network settings before the switch to
  // Wi-Fi; the UI thread does not sleep for it.
  const std::uint32_t connId = board->m_dwConnID.load();
  m_ui.RunAfter(kStartModeDelay, [this, board, connId] {
    if (board->m_dwConnID.load() == connId && board->m_nState.load() == kBoardOnline) {
      m_out.SendCmd(connId, answerkeys::kWifiStartModeFrame);
    }
  });
}

void CModeKeys::EnterWifiSetup(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey) {
  m_ui.AssertCurrent();
  if (!board) return;
  if (!m_meetings.UpdateMember(boardKey, [](tagUserBoardInfo& m) { m.m_nInputMode = 1; })) return;
  QueueSetupFrames(board);
}

void CModeKeys::QueueSetupFrames(const std::shared_ptr<tagQZBoardInfo>& board) {
  QueueFrames(board, textframe::BuildPlainFrame(0, Utf8ToAnsi(" 请手写输入Wifi名称")),
              textframe::BuildPlainFrame(1, Utf8ToAnsi("【设置Wifi】按[确认]键识别")));
}

void CModeKeys::ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                                       int number, const std::string& text) {
  m_ui.AssertCurrent();
  if (!board || number != 1) return;
  const bool found = m_meetings.UpdateMember(boardKey, [&text](tagUserBoardInfo& m) {
    m.m_nInputMode = 2;
    m.m_strRecgText = text;
  });
  if (!found) return;
  QueueFrames(board, textframe::BuildPlainFrame(0, text),
              textframe::BuildPlainFrame(1, Utf8ToAnsi("【设置Wifi】按[确认]键切换")));
}

void CModeKeys::ShowSubjectChoice(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey) {
  m_ui.AssertCurrent();
  if (!board) return;
  if (!m_meetings.UpdateMember(boardKey, [](tagUserBoardInfo& m) { m.m_nInputMode = 3; })) return;
  const char* const subjects[] = {"数学", "英语", "语文", "科学", "历史", "政治"};
  std::string list;
  for (int i = 0; i < 6; ++i) {
    list += std::string("【") + static_cast<char>('A' + i) + "】" + subjects[i];
    if (i % 2 == 0) {
      list += "    ";
    } else if (i < 5) {
      list += "\n";
    }
  }
  QueueFrames(board, textframe::BuildPlainFrame(0, Utf8ToAnsi(list), 1),
              textframe::BuildPlainFrame(1, Utf8ToAnsi("【选择学科】按[A]-[F]键")));
}
