// The hub's board keys: answer keys on the running card (the per-kind rules are
// in app/answerkeys.h), paging through an ended card, the Wi-Fi naming dialogue
// and the soft keys. Everything here runs on the UI thread; members found there
// stay valid until the handler returns.
#include <chrono>
#include <utility>

#include "app/answerkeys.h"
#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {

constexpr auto kStartModeDelay = std::chrono::milliseconds(1000);

std::string G(const char* utf8) { return Utf8ToAnsi(utf8); }

std::string TextFrame(int position, const answerkeys::tagShownText& shown, int fontFlag = 0) {
  CJWPushMsg msg;
  msg.m_nPosition = position;
  msg.m_nFontFlag = fontFlag;
  msg.m_strText = shown.text;
  msg.m_vecColors = shown.colours;
  return CQZLocalServerDlg::BuildTextFrame(msg);
}

std::string TextFrame(int position, const std::string& gbk, int fontFlag = 0) {
  return TextFrame(position, answerkeys::tagShownText{gbk, {}}, fontFlag);
}

}  // namespace

// ---- Routing -------------------------------------------------------------------

void CQZLocalServerDlg::RouteBoardKey(const std::string& boardId, int hardKey, int softKey) {
  tagUserBoardInfo* member = FindMemberByBoard(boardId);
  if (member == nullptr) return;
  if (hardKey >= 1) {
    if (member->m_nInputMode >= 1) {
      HandleModeKey(*member, hardKey);
    } else {
      HandleAnswerKey(*member, hardKey);
    }
  } else if (softKey >= 1) {
    HandleFeedbackKey(*member, softKey);
  }
}

// ---- Answer keys -----------------------------------------------------------------

void CQZLocalServerDlg::HandleAnswerKey(tagUserBoardInfo& member, int key) {
  auto meeting = FindMeeting(member.m_strMeetingId);
  if (!meeting) return;
  if (CTMBasicInfo* current = meeting->GetCurrentQuestion()) {
    const auto* card = dynamic_cast<const CTMPaperInfo*>(current);
    if (card == nullptr || card->m_vecQuestionIds.empty()) return;
    const int total = static_cast<int>(card->m_vecQuestionIds.size());
    CTMBasicInfo* question = meeting->FindQuestion(member.m_strCurQuestionId);
    tagUserAnswerInfo* answer = question != nullptr ? member.FindAnswer(question->m_strId) : nullptr;
    if (answer == nullptr) return;
    const answerkeys::tagKeyOutcome out = HandleBoardAnswer(member, *answer, *question, total, key);
    if (out.changed) {
      member.m_strLastAnswer = answer->m_strAnswer;
      member.m_nLastSeconds = answer->m_nSeconds;
    }
    if (out.page != 0) {
      const int index = question->m_nIndexInCard + out.page;
      if (index >= 0 && index < total) {
        if (CTMBasicInfo* next = meeting->FindQuestion(card->m_vecQuestionIds[static_cast<std::size_t>(index)])) {
          ShowMemberQuestion(member, *next, total, true);
        }
      }
    }
    if (out.changed) SendAnswers(meeting, {answer});
    return;
  }

  // No card running: keys 5 and 6 page through the last card's answers.
  const auto* last = dynamic_cast<const CTMPaperInfo*>(meeting->GetLastQuestion());
  if (last == nullptr || last->m_vecQuestionIds.size() < 2) return;
  const std::string& viewed =
      member.m_strBrowseQuestionId.empty() ? member.m_strLastQuestionId : member.m_strBrowseQuestionId;
  const int total = static_cast<int>(last->m_vecQuestionIds.size());
  int index = -1;
  for (int i = 0; i < total; ++i) {
    if (last->m_vecQuestionIds[static_cast<std::size_t>(i)] == viewed) index = i;
  }
  if (index < 0) return;  // viewing nothing of the last card
  const int step = answerkeys::BrowseStep(key, index, total);
  if (step == 0) return;
  ShowMemberAnswer(member, meeting->FindQuestion(last->m_vecQuestionIds[static_cast<std::size_t>(index + step)]),
                   total);
}

answerkeys::tagKeyOutcome CQZLocalServerDlg::HandleBoardAnswer(tagUserBoardInfo& member, tagUserAnswerInfo& answer,
                                                               const CTMBasicInfo& question, int total, int key) {
  auto board = FindLiveBoard(member.m_strBoardKey);
  if (!board) return {};
  const answerkeys::tagStrokeFlags flags{board->IsStrokeReady(), board->IsWaiting()};
  answerkeys::tagKeyOutcome out = answerkeys::ApplyAnswerKey(question, total, answer, flags, key);
  switch (out.stroke) {
    case answerkeys::StrokeAction::kNone:
      break;
    case answerkeys::StrokeAction::kStartRecording:
      board->StartRecording();
      break;
    case answerkeys::StrokeAction::kResumeRecording:
      board->ResumeRecording();
      break;
    case answerkeys::StrokeAction::kStopRecording:
      board->StopRecording();
      break;
    case answerkeys::StrokeAction::kSubmitForRecg:
      board->MarkSubmitted();
      // Not sent: the board is no longer waiting and asks for the key again.
      if (!SubmitStrokesForRecg(board, question.m_strText5, m_strRecgParam, "TM=" + question.m_strId)) {
        out.header = answerkeys::tagShownText{G("【填空题】 按[确认]键识别"), {}};
      }
      break;
  }
  if (board->m_nState.load() == kBoardOnline) {
    QueueFrames(board, out.header ? TextFrame(1, *out.header) : std::string(),
                out.body ? TextFrame(2, *out.body) : std::string());
  }
  return out;
}

void CQZLocalServerDlg::ShowMemberQuestion(tagUserBoardInfo& member, const CTMBasicInfo& question, int total,
                                           bool show) {
  tagUserAnswerInfo* answer = member.FindAnswer(question.m_strId);
  std::string body, header;
  if (show) {
    if (answer == nullptr || answer->m_strAnswer.empty()) {
      ShowQuestionPrompt(&question, total, body, header);
    } else {
      ShowAnswerState(&question, answer, false, total, body, header);
    }
  }
  int pointCount = 0;
  if (auto board = FindLiveBoard(member.m_strBoardKey)) {
    if (board->m_nState.load() == kBoardOnline) QueueFrames(board, body, header);
    board->StartRecording();
    pointCount = board->GetPointCount();
  }
  member.BeginQuestion(question.m_strId, question.m_nNumber, pointCount);
  if (answer == nullptr) {
    member.AddAnswer(question.m_nKind, question.m_strId);
  } else {
    member.m_strLastAnswer = answer->m_strAnswer;
    member.m_nLastSeconds = answer->m_nSeconds;
    if (answer->m_strAnswer.empty()) answer->StartTiming();
  }
}

void CQZLocalServerDlg::ShowMemberAnswer(tagUserBoardInfo& member, const CTMBasicInfo* question, int total) {
  if (question == nullptr) return;
  const tagUserAnswerInfo* answer = member.FindAnswer(question->m_strId);
  if (answer == nullptr) return;
  std::string body, header;
  ShowAnswerState(question, answer, true, total, body, header);
  QueueFrames(FindOnlineBoard(member.m_strBoardKey), body, header);
  member.m_strBrowseQuestionId = question->m_strId;
}

// ---- Soft keys and the Wi-Fi naming dialogue --------------------------------------

void CQZLocalServerDlg::HandleFeedbackKey(tagUserBoardInfo& member, int softKey) {
  // Soft keys carry no meaning for the hub.
  (void)member;
  (void)softKey;
}

void CQZLocalServerDlg::HandleModeKey(tagUserBoardInfo& member, int key) {
  const answerkeys::ModeKeyAction action = answerkeys::DecideModeKey(member.m_nInputMode, key);
  if (action == answerkeys::ModeKeyAction::kNone) return;
  auto board = FindOnlineBoard(member.m_strBoardKey);
  if (!board) return;
  if (action == answerkeys::ModeKeyAction::kEnterSetup) {
    EnterWifiSetup(board, &member);
    return;
  }
  const std::string name = member.m_strRecgText;
  member.ClearInput();
  SendBlankFrames(board, true, true);
  const int preset = answerkeys::PresetIndexOfName(name);
  if (preset < 0) return;
  const tagClassPreset values = m_config.GetClassPreset(preset + 1);  // numbered from 1
  const std::string frame =
      answerkeys::BuildNetworkFrame(values.strSSID, values.strPassword, values.strServerIP, values.nServerPort);
  if (frame.empty()) {
    if (!m_bPresetWarned[preset]) {
      m_bPresetWarned[preset] = true;
      QZLOG("Wifi:ClassPreset" << (preset + 1) << " is not set; no network frame sent");
    }
    return;
  }
  SendCStringCmdToBoard(board, Utf8ToWide(frame));
  // The board needs a moment to take the network settings before the switch to
  // Wi-Fi; the UI thread does not sleep for it.
  const std::uint32_t connId = board->m_dwConnID.load();
  RunAfter(kStartModeDelay, [this, board, connId] {
    if (board->m_dwConnID.load() == connId && board->m_nState.load() == kBoardOnline) {
      SendCStringCmdToBoard(board, Utf8ToWide(answerkeys::kWifiStartModeFrame));
    }
  });
}

void CQZLocalServerDlg::EnterWifiSetup(const std::shared_ptr<tagQZBoardInfo>& board, tagUserBoardInfo* member) {
  if (!board || member == nullptr) return;
  member->m_nInputMode = 1;
  QueueFrames(board, TextFrame(0, G(" 请手写输入Wifi名称")), TextFrame(1, G("【设置Wifi】按[确认]键识别")));
}

void CQZLocalServerDlg::ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board,
                                               tagUserBoardInfo* member, int number, const std::string& text) {
  if (!board || member == nullptr || number != 1) return;
  member->m_nInputMode = 2;
  member->m_strRecgText = text;
  QueueFrames(board, TextFrame(0, text), TextFrame(1, G("【设置Wifi】按[确认]键切换")));
}

void CQZLocalServerDlg::ShowSubjectChoice(const std::shared_ptr<tagQZBoardInfo>& board, tagUserBoardInfo* member) {
  if (!board || member == nullptr) return;
  member->m_nInputMode = 3;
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
  QueueFrames(board, TextFrame(0, G(list.c_str()), 1), TextFrame(1, G("【选择学科】按[A]-[F]键")));
}
