// The hub's answer-card flow: a meeting client's card message (type 128) starts,
// ends or aborts a card; the hub gives every question and the card ids of its
// own, registers them in the meeting, prompts the members' boards, judges at the
// end and reports to the meeting clients.
//
// Ownership: descriptions live in unique_ptrs until the meeting takes them in
// AddQuestionGroup; anything not registered is freed on the way out. A
// registration only ever takes descriptions made for it, so no description is
// owned twice.
#include <algorithm>
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/questionkinds.h"
#include "common/qztmmsg.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {

constexpr int kActionStart = 0;
constexpr int kActionEnd = 2;
constexpr int kActionAbort = 3;

// Whether the member is answering a question of another card than this one:
// closing this card must leave that question alone.
bool OnOtherCard(const tagUserBoardInfo& member, const CTMPaperInfo& card) {
  const auto& ids = card.m_vecQuestionIds;
  return !member.m_strCurQuestionId.empty() &&
         std::find(ids.begin(), ids.end(), member.m_strCurQuestionId) == ids.end();
}

}  // namespace

// ---- Descriptions ---------------------------------------------------------------

std::unique_ptr<CTMBasicInfo> CQZLocalServerDlg::CreateQuestionInfo(const CQZTMMsg& msg) {
  return m_tmInfoManager.CreateInfoFromMsg(msg);
}

CTMBasicInfo* CQZLocalServerDlg::UpdateQuestionInfo(CMeetingInfo& meeting, const CQZTMMsg& msg) {
  CTMBasicInfo* found = meeting.FindQuestion(msg.m_strQuestionId);
  // Only a question of the message's own kind takes its answer: another kind, or
  // the card, is left alone.
  if (found == nullptr || found->m_nKind != msg.m_nKind) return nullptr;
  const QuestionKind* kind = FindQuestionKind(msg.m_nKind);
  return kind != nullptr && kind->update(*found, msg) ? found : nullptr;
}

// ---- The card message -----------------------------------------------------------

void CQZLocalServerDlg::OnLocalQuestionMsg(const std::shared_ptr<CMeetingInfo>& meeting, CQZTMPaperMsg* msg) {
  if (meeting && msg) HandleQuestionMsg(meeting, *msg);
}

void CQZLocalServerDlg::HandleQuestionMsg(const std::shared_ptr<CMeetingInfo>& meeting, CQZTMPaperMsg& msg) {
  if (!meeting) return;
  const int action = msg.m_nAction;

  // Decode every packed question once; a blob that does not decode is left out.
  std::vector<std::unique_ptr<CQZTMMsg>> decoded;
  for (const tagQZTMDataPacket& blob : msg.m_vecBlobs) {
    auto question = GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size());
    if (question) decoded.push_back(std::move(question));
  }

  // End and abort name a card of the meeting; only a real card counts.
  CTMPaperInfo* card = nullptr;
  if (action != kActionStart) {
    card = dynamic_cast<CTMPaperInfo*>(meeting->FindQuestion(msg.m_strQuestionId));
  }

  if (card != nullptr) {
    // A known card: the message's answers go into its descriptions; nothing new
    // is created, since it could belong to no card. The card is judged on the
    // questions the message carries, or on all of its own when the message
    // carries none or names one the card does not hold. A card that is already
    // closed is judged and reported again: a client resends an end to correct a
    // key or to recover a lost answer list.
    std::vector<CTMBasicInfo*> questions;
    bool foreign = false;
    const auto& ids = card->m_vecQuestionIds;
    for (const auto& question : decoded) {
      UpdateQuestionInfo(*meeting, *question);
      CTMBasicInfo* held = std::find(ids.begin(), ids.end(), question->m_strQuestionId) != ids.end()
                               ? meeting->FindQuestion(question->m_strQuestionId)
                               : nullptr;
      if (held == nullptr) foreign = true;
      questions.push_back(held);
    }
    if (action != kActionEnd && action != kActionAbort) return;
    if (foreign || questions.empty()) {
      questions.clear();
      for (const std::string& id : ids) {
        if (CTMBasicInfo* q = meeting->FindQuestion(id)) questions.push_back(q);
      }
    }
    if (action == kActionEnd) {
      EndQuestion(meeting, card, questions);
    } else {
      AbortQuestion(meeting, card, questions);
    }
    return;
  }

  if (action != kActionStart && action != kActionEnd && action != kActionAbort) {
    // Updates of questions the meeting knows; nothing to create, nothing to run.
    for (const auto& question : decoded) UpdateQuestionInfo(*meeting, *question);
    return;
  }

  // A start, or an end or abort of a card the meeting does not have: fresh
  // descriptions with the hub's own ids, never the meeting's existing ones.
  std::vector<std::unique_ptr<CTMBasicInfo>> fresh;
  std::vector<const CTMBasicInfo*> view;
  for (const auto& question : decoded) {
    if (auto info = CreateQuestionInfo(*question)) {
      view.push_back(info.get());
      fresh.push_back(std::move(info));
    }
  }
  if (fresh.empty()) return;
  auto newCard = m_tmInfoManager.CreatePaperInfo(msg.m_strTitle, view);
  if (!newCard) return;
  newCard->m_strText1 = msg.m_strText1;
  newCard->m_strText2 = msg.m_strText2;
  newCard->m_strText3 = msg.m_strText3;
  newCard->m_strText4 = msg.m_strText4;
  newCard->m_strText5 = msg.m_strText5;
  newCard->m_strText6 = msg.m_strText6;
  std::vector<CTMBasicInfo*> questions;
  for (const auto& info : fresh) questions.push_back(info.get());
  CTMPaperInfo* registered = StartQuestion(meeting, std::move(newCard), std::move(fresh), action == kActionStart);
  if (registered == nullptr) return;
  if (action == kActionEnd) {
    EndQuestion(meeting, registered, questions);
  } else if (action == kActionAbort) {
    AbortQuestion(meeting, registered, questions);
  }
}

// ---- Members and clients of a meeting ---------------------------------------------

std::vector<tagUserBoardInfo*> CQZLocalServerDlg::MeetingMembers(const CMeetingInfo& meeting) {
  return m_meetings.OwnMembers(meeting);
}

std::vector<CONNID> CQZLocalServerDlg::MeetingClientIds(const CMeetingInfo& meeting) {
  return m_meetings.MeetingClients(meeting);
}

void CQZLocalServerDlg::QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                                    const std::string& second) {
  if (!board) return;
  const std::uint32_t connId = board->m_dwConnID.load();
  for (const std::string* frame : {&first, &second}) {
    if (!frame->empty()) SendToBoard(connId, static_cast<int>(frame->size()), *frame);
  }
}

void CQZLocalServerDlg::SendAnswers(const std::shared_ptr<CMeetingInfo>& meeting,
                                    const std::vector<const tagUserAnswerInfo*>& answers) {
  if (answers.empty()) return;
  for (CONNID connId : MeetingClientIds(*meeting)) m_workServer.SendAnswerInfosBroad(connId, answers);
}

// ---- Start, end, abort ----------------------------------------------------------------

CTMPaperInfo* CQZLocalServerDlg::StartQuestion(const std::shared_ptr<CMeetingInfo>& meeting,
                                               std::unique_ptr<CTMPaperInfo> card,
                                               std::vector<std::unique_ptr<CTMBasicInfo>> questions, bool prompt) {
  if (!meeting || !card) return nullptr;
  CTMPaperInfo* registered = card.get();
  std::vector<CTMBasicInfo*> list;
  for (const auto& q : questions) list.push_back(q.get());
  // The work server reads the meeting's questions under the registry's lock.
  if (m_meetings.AddQuestionGroup(*meeting, std::move(card), std::move(questions)) < 0) return nullptr;

  m_workServer.SendPaperToClients(MeetingClientIds(*meeting), meeting, registered);
  if (list.empty()) return registered;
  const CTMBasicInfo& first = *list.front();
  const int total = static_cast<int>(list.size());
  std::string body, header;
  if (prompt) ShowQuestionPrompt(&first, total, body, header);

  for (tagUserBoardInfo* member : MeetingMembers(*meeting)) {
    int pointCount = 0;
    if (auto board = FindLiveBoard(member->m_strBoardKey)) {
      if (board->m_nState.load() == kBoardOnline) QueueFrames(board, body, header);
      if (first.IsRecgNeeded()) {
        board->StartRecording();
      } else {
        board->ResetStroke();
      }
      pointCount = board->GetPointCount();
    }
    member->BeginQuestion(first.m_strId, first.m_nNumber, pointCount);
    if (tagUserAnswerInfo* answer = member->FindAnswer(first.m_strId)) {
      answer->StartTiming();
    } else {
      member->AddAnswer(first.m_nKind, first.m_strId);
    }
  }
  return registered;
}

void CQZLocalServerDlg::CloseMemberQuestion(tagUserBoardInfo& member) {
  // A recognition result that arrives after the card closed finds the board no
  // longer waiting and is dropped; it cannot reopen the question.
  if (auto board = FindLiveBoard(member.m_strBoardKey)) board->StopRecording();
  member.CloseQuestion(-1);
}

void CQZLocalServerDlg::EndQuestion(const std::shared_ptr<CMeetingInfo>& meeting, CTMPaperInfo* card,
                                    const std::vector<CTMBasicInfo*>& questions) {
  if (!meeting || card == nullptr) return;
  m_meetings.CloseQuestionGroup(*meeting, card, questions, false);

  std::vector<const tagUserAnswerInfo*> answers;
  const int total = static_cast<int>(questions.size());
  for (tagUserBoardInfo* member : MeetingMembers(*meeting)) {
    // A member already on another card is judged and reported, but its board
    // and its current question stay with that card.
    const bool elsewhere = OnOtherCard(*member, *card);
    for (int j = 0; j < total; ++j) {
      CTMBasicInfo* question = questions[static_cast<std::size_t>(j)];
      if (question == nullptr) continue;
      tagUserAnswerInfo* answer = member->FindAnswer(question->m_strId);
      if (answer == nullptr) continue;
      std::string body, header;
      ShowQuestionResult(question, answer, total, j == total - 1, body, header);
      if (elsewhere) {
        answers.push_back(answer);
        continue;
      }
      if (j == total - 1) {
        QueueFrames(FindOnlineBoard(member->m_strBoardKey), body, header);
        if (total > 1) member->ResetLastAnswer(question->m_strId, question->m_nNumber);
      }
      member->m_strLastRightAnswer = answer->m_strRightAnswer;
      member->m_strLastAnswer = answer->m_strAnswer;
      member->m_nLastResult = answer->m_nResult;
      member->m_nLastSeconds = answer->m_nSeconds;
      answers.push_back(answer);
    }
    if (!elsewhere) CloseMemberQuestion(*member);
  }
  SendAnswers(meeting, answers);
  m_workServer.SendPaperToClients(MeetingClientIds(*meeting), meeting, card);
}

void CQZLocalServerDlg::AbortQuestion(const std::shared_ptr<CMeetingInfo>& meeting, CTMPaperInfo* card,
                                      const std::vector<CTMBasicInfo*>& questions) {
  if (!meeting || card == nullptr) return;
  m_meetings.CloseQuestionGroup(*meeting, card, questions, true);
  for (tagUserBoardInfo* member : MeetingMembers(*meeting)) {
    if (OnOtherCard(*member, *card)) continue;
    SendBlankFrames(FindOnlineBoard(member->m_strBoardKey), true, true);
    CloseMemberQuestion(*member);
  }
  m_workServer.SendPaperToClients(MeetingClientIds(*meeting), meeting, card);
}
