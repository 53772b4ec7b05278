#include "app/answercards.h"

#include <algorithm>
#include <utility>

#include "app/boardoutput.h"
#include "app/boardsends.h"
#include "app/recognitionrequests.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "common/questionkinds.h"
#include "common/qztmmsg.h"
#include "common/tminfomanager.h"
#include "common/uiexecutor.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/workserver.h"

namespace {

constexpr int kActionStart = 0;
constexpr int kActionEnd = 2;
constexpr int kActionAbort = 3;
constexpr int kFillInKind = 3;
// Question statuses after the card closed.
constexpr int kStatusEnded = 3;
constexpr int kStatusForcedEnd = 4;

std::string G(const char* utf8) { return Utf8ToAnsi(utf8); }

std::string TextFrame(int position, const answerkeys::tagShownText& shown, int fontFlag = 0) {
  CJWPushMsg msg;
  msg.m_nPosition = position;
  msg.m_nFontFlag = fontFlag;
  msg.m_strText = shown.text;
  msg.m_vecColors = shown.colours;
  return textframe::BuildTextFrame(msg);
}

// Whether the member is answering a question of another card than this one:
// closing this card must leave that question alone.
bool OnOtherCard(const tagUserBoardInfo& member, const CTMPaperInfo& card) {
  const auto& ids = card.m_vecQuestionIds;
  return !member.m_strCurQuestionId.empty() &&
         std::find(ids.begin(), ids.end(), member.m_strCurQuestionId) == ids.end();
}

}  // namespace

CAnswerCards::CAnswerCards(CMeetingRegistry& meetings, CWorkServer& workServer, CTMInfoManager& questions,
                           IUiExecutor& ui, IBoardOutput& out, IRecognitionRequests& recg)
    : m_meetings(meetings), m_workServer(workServer), m_questions(questions), m_ui(ui), m_out(out), m_recg(recg) {
  m_ui.AssertCurrent();
}

// ---- Descriptions ---------------------------------------------------------------

std::unique_ptr<CTMBasicInfo> CAnswerCards::CreateQuestionInfo(const CQZTMMsg& msg) {
  return m_questions.CreateInfoFromMsg(msg);
}

void CAnswerCards::UpdateQuestionInfo(const std::string& meetingId, const CQZTMMsg& msg) {
  // Only a question of the message's own kind takes its answer: another kind, or
  // the card, is left alone.
  m_meetings.UpdateQuestion(meetingId, msg.m_strQuestionId, [&msg](CTMBasicInfo& found) {
    if (found.m_nKind != msg.m_nKind) return false;
    const QuestionKind* kind = FindQuestionKind(msg.m_nKind);
    return kind != nullptr && kind->update(found, msg);
  });
}

CTMBasicInfo* CAnswerCards::FindQuestion(const std::string& meetingId, const std::string& questionId) const {
  CTMBasicInfo* question = nullptr;
  m_meetings.ReadMeeting(meetingId, [&](const CMeetingInfo& meeting) { question = meeting.FindQuestion(questionId); });
  return question;
}

// ---- The card message -----------------------------------------------------------

void CAnswerCards::SendLocalCard(CQZTMPaperMsg& card) {
  m_ui.AssertCurrent();
  HandleQuestionMsg(m_meetings.CurrentOrFirstId(), card);
}

void CAnswerCards::HandleQuestionMsg(const std::string& meetingId, CQZTMPaperMsg& msg) {
  m_ui.AssertCurrent();
  if (!m_meetings.HasMeeting(meetingId)) return;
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
    card = dynamic_cast<CTMPaperInfo*>(FindQuestion(meetingId, msg.m_strQuestionId));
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
      UpdateQuestionInfo(meetingId, *question);
      CTMBasicInfo* held = std::find(ids.begin(), ids.end(), question->m_strQuestionId) != ids.end()
                               ? FindQuestion(meetingId, question->m_strQuestionId)
                               : nullptr;
      if (held == nullptr) foreign = true;
      questions.push_back(held);
    }
    if (action != kActionEnd && action != kActionAbort) return;
    if (foreign || questions.empty()) {
      questions.clear();
      for (const std::string& id : ids) {
        if (CTMBasicInfo* q = FindQuestion(meetingId, id)) questions.push_back(q);
      }
    }
    if (action == kActionEnd) {
      EndQuestion(meetingId, card, questions);
    } else {
      AbortQuestion(meetingId, card, questions);
    }
    return;
  }

  if (action != kActionStart && action != kActionEnd && action != kActionAbort) {
    // Updates of questions the meeting knows; nothing to create, nothing to run.
    for (const auto& question : decoded) UpdateQuestionInfo(meetingId, *question);
    return;
  }

  // A start, or an end or abort of a card the meeting does not have: fresh
  // descriptions with ids of their own, never the meeting's existing ones.
  std::vector<std::unique_ptr<CTMBasicInfo>> fresh;
  std::vector<const CTMBasicInfo*> view;
  for (const auto& question : decoded) {
    if (auto info = CreateQuestionInfo(*question)) {
      view.push_back(info.get());
      fresh.push_back(std::move(info));
    }
  }
  if (fresh.empty()) return;
  auto newCard = m_questions.CreatePaperInfo(msg.m_strTitle, view);
  if (!newCard) return;
  newCard->m_strText1 = msg.m_strText1;
  newCard->m_strText2 = msg.m_strText2;
  newCard->m_strText3 = msg.m_strText3;
  newCard->m_strText4 = msg.m_strText4;
  newCard->m_strText5 = msg.m_strText5;
  newCard->m_strText6 = msg.m_strText6;
  std::vector<CTMBasicInfo*> questions;
  for (const auto& info : fresh) questions.push_back(info.get());
  CTMPaperInfo* registered = StartQuestion(meetingId, std::move(newCard), std::move(fresh), action == kActionStart);
  if (registered == nullptr) return;
  if (action == kActionEnd) {
    EndQuestion(meetingId, registered, questions);
  } else if (action == kActionAbort) {
    AbortQuestion(meetingId, registered, questions);
  }
}

// ---- Members and clients of a meeting ---------------------------------------------

std::vector<CONNID> CAnswerCards::MeetingClientIds(const std::string& meetingId) {
  return m_meetings.MeetingClients(meetingId);
}

void CAnswerCards::QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                               const std::string& second) {
  QueueBoardFrames(board, first, second,
                   [this](std::uint32_t connId, const std::string& frame) { m_out.QueueFrame(connId, frame); });
}

void CAnswerCards::SendAnswers(const std::string& meetingId, const std::vector<tagUserAnswerInfo>& answers) {
  if (answers.empty()) return;
  std::vector<const tagUserAnswerInfo*> list;
  list.reserve(answers.size());
  for (const tagUserAnswerInfo& answer : answers) list.push_back(&answer);
  for (CONNID connId : MeetingClientIds(meetingId)) m_workServer.SendAnswerInfosBroad(connId, list);
}

// ---- Start, end, abort ----------------------------------------------------------------

CTMPaperInfo* CAnswerCards::StartQuestion(const std::string& meetingId, std::unique_ptr<CTMPaperInfo> card,
                                          std::vector<std::unique_ptr<CTMBasicInfo>> questions, bool prompt) {
  if (!card) return nullptr;
  CTMPaperInfo* registered = card.get();
  std::vector<CTMBasicInfo*> list;
  for (const auto& q : questions) list.push_back(q.get());
  // The work server reads the meeting's questions under the registry's lock.
  if (m_meetings.AddQuestionGroup(meetingId, std::move(card), std::move(questions)) < 0) return nullptr;

  m_workServer.SendPaperToClients(MeetingClientIds(meetingId), meetingId, registered);
  if (list.empty()) return registered;
  const CTMBasicInfo& first = *list.front();
  const int total = static_cast<int>(list.size());
  std::string body, header;
  if (prompt) textframe::BuildQuestionPrompt(&first, total, body, header);

  for (const std::string& key : m_meetings.OwnMemberKeys(meetingId)) {
    int pointCount = 0;
    if (auto board = m_meetings.FindLiveBoard(key)) {
      if (board->m_nState.load() == kBoardOnline) QueueFrames(board, body, header);
      if (first.IsRecgNeeded()) {
        board->StartRecording();
      } else {
        board->ResetStroke();
      }
      pointCount = board->GetPointCount();
    }
    m_meetings.UpdateMember(key, [&](tagUserBoardInfo& member) {
      if (member.m_strMeetingId != meetingId) return;  // moved on meanwhile
      member.BeginQuestion(first.m_strId, first.m_nNumber, pointCount);
      if (tagUserAnswerInfo* answer = member.FindAnswer(first.m_strId)) {
        answer->StartTiming();
      } else {
        member.AddAnswer(first.m_nKind, first.m_strId);
      }
    });
  }
  return registered;
}

void CAnswerCards::StopBoardRecording(const std::string& boardKey) {
  // A recognition result that arrives after the card closed finds the board no
  // longer waiting and is dropped; it cannot reopen the question.
  if (auto board = m_meetings.FindLiveBoard(boardKey)) board->StopRecording();
}

void CAnswerCards::EndQuestion(const std::string& meetingId, CTMPaperInfo* card,
                               const std::vector<CTMBasicInfo*>& questions) {
  if (card == nullptr) return;
  m_meetings.CloseQuestionGroup(meetingId, card, questions, false);

  std::vector<tagUserAnswerInfo> answers;
  const int total = static_cast<int>(questions.size());
  for (const std::string& key : m_meetings.OwnMemberKeys(meetingId)) {
    bool present = false;
    bool elsewhere = false;
    std::string lastBody, lastHeader;
    m_meetings.UpdateMember(key, [&](tagUserBoardInfo& member) {
      if (member.m_strMeetingId != meetingId) return;  // moved on meanwhile
      present = true;
      // A member already on another card is judged and reported, but its board
      // and its current question stay with that card.
      elsewhere = OnOtherCard(member, *card);
      for (int j = 0; j < total; ++j) {
        CTMBasicInfo* question = questions[static_cast<std::size_t>(j)];
        if (question == nullptr) continue;
        tagUserAnswerInfo* answer = member.FindAnswer(question->m_strId);
        if (answer == nullptr) continue;
        std::string body, header;
        textframe::JudgeQuestionResult(question, answer->m_strAnswer, answer->m_strRightAnswer, answer->m_nResult,
                                       total, j == total - 1, body, header);
        if (elsewhere) {
          answers.push_back(*answer);
          continue;
        }
        if (j == total - 1) {
          lastBody = std::move(body);
          lastHeader = std::move(header);
          if (total > 1) member.ResetLastAnswer(question->m_strId, question->m_nNumber);
        }
        member.m_strLastRightAnswer = answer->m_strRightAnswer;
        member.m_strLastAnswer = answer->m_strAnswer;
        member.m_nLastResult = answer->m_nResult;
        member.m_nLastSeconds = answer->m_nSeconds;
        answers.push_back(*answer);
      }
      if (!elsewhere) member.CloseQuestion(-1);
    });
    if (!present || elsewhere) continue;
    QueueFrames(m_meetings.FindOnlineBoard(key), lastBody, lastHeader);
    StopBoardRecording(key);
  }
  SendAnswers(meetingId, answers);
  m_workServer.SendPaperToClients(MeetingClientIds(meetingId), meetingId, card);
}

void CAnswerCards::AbortQuestion(const std::string& meetingId, CTMPaperInfo* card,
                                 const std::vector<CTMBasicInfo*>& questions) {
  if (card == nullptr) return;
  m_meetings.CloseQuestionGroup(meetingId, card, questions, true);
  for (const std::string& key : m_meetings.OwnMemberKeys(meetingId)) {
    bool closed = false;
    m_meetings.UpdateMember(key, [&](tagUserBoardInfo& member) {
      if (member.m_strMeetingId != meetingId || OnOtherCard(member, *card)) return;
      member.CloseQuestion(-1);
      closed = true;
    });
    if (!closed) continue;
    if (auto board = m_meetings.FindOnlineBoard(key)) m_out.QueueBlankFrames(board->m_dwConnID.load());
    StopBoardRecording(key);
  }
  m_workServer.SendPaperToClients(MeetingClientIds(meetingId), meetingId, card);
}

// ---- Answer keys -----------------------------------------------------------------

namespace {

// What a key press leaves to do once the registry's lock is released, in the
// order it goes out.
struct tagKeyWork {
  std::shared_ptr<tagQZBoardInfo> board;  // the member's board while live
  bool online = false;                    // the board was online when the key was read
  // The key's own frames (a header at 1, a body at 2), queued after a submit.
  std::optional<answerkeys::tagShownText> header;
  std::optional<answerkeys::tagShownText> body;
  bool keyFrames = false;
  // The strokes go to recognition: in this language, for this task.
  bool submit = false;
  std::string language;
  std::string task;
  // The page the key turned to, or the ended card's answer it browsed to.
  std::string pageBody;
  std::string pageHeader;
  // An answer the key changed, for the meeting clients.
  std::optional<tagUserAnswerInfo> changed;
  std::vector<CONNID> clients;
};

// A question of the running card becomes the member's current one; its frames
// go to work. Registry lock held.
void ShowMemberQuestion(tagUserBoardInfo& member, tagQZBoardInfo* board, const CTMBasicInfo& question, int total,
                        tagKeyWork& work) {
  auto it = member.m_mapAnswers.find(question.m_strId);
  if (it == member.m_mapAnswers.end() || it->second.m_strAnswer.empty()) {
    textframe::BuildQuestionPrompt(&question, total, work.pageBody, work.pageHeader);
  } else {
    const tagUserAnswerInfo& shown = it->second;
    textframe::BuildAnswerState(&question, shown.m_strAnswer, shown.m_strRightAnswer, shown.m_nResult, false, total,
                                work.pageBody, work.pageHeader);
  }
  if (!work.online) {
    work.pageBody.clear();
    work.pageHeader.clear();
  }
  int pointCount = 0;
  if (board != nullptr) {
    board->StartRecording();
    pointCount = board->GetPointCount();
  }
  tagUserAnswerInfo* answer = member.FindAnswer(question.m_strId);
  member.BeginQuestion(question.m_strId, question.m_nNumber, pointCount);
  if (answer == nullptr) {
    member.AddAnswer(question.m_nKind, question.m_strId);
  } else {
    member.m_strLastAnswer = answer->m_strAnswer;
    member.m_nLastSeconds = answer->m_nSeconds;
    if (answer->m_strAnswer.empty()) answer->StartTiming();
  }
}

// The key on the member's answer to a question of the running card. Registry
// lock held.
void AnswerKeyOnCard(tagUserBoardInfo& member, const CMeetingInfo& meeting, const CTMPaperInfo& card,
                     tagQZBoardInfo& board, int key, tagKeyWork& work) {
  const int total = static_cast<int>(card.m_vecQuestionIds.size());
  const CTMBasicInfo* question = meeting.FindQuestion(member.m_strCurQuestionId);
  if (question == nullptr) return;
  tagUserAnswerInfo* answer = member.FindAnswer(question->m_strId);
  if (answer == nullptr) return;
  const answerkeys::tagStrokeFlags flags{board.IsStrokeReady(), board.IsWaiting()};
  const answerkeys::tagKeyOutcome out = answerkeys::ApplyAnswerKey(*question, total, *answer, flags, key);
  if (out.changed) {
    member.m_strLastAnswer = answer->m_strAnswer;
    member.m_nLastSeconds = answer->m_nSeconds;
    work.changed = *answer;
    work.clients = meeting.MeetingClients();
  }
  switch (out.stroke) {
    case answerkeys::StrokeAction::kNone:
      break;
    case answerkeys::StrokeAction::kStartRecording:
      board.StartRecording();
      break;
    case answerkeys::StrokeAction::kResumeRecording:
      board.ResumeRecording();
      break;
    case answerkeys::StrokeAction::kStopRecording:
      board.StopRecording();
      break;
    case answerkeys::StrokeAction::kSubmitForRecg:
      board.MarkSubmitted();
      work.submit = true;
      work.language = question->m_strText5;
      work.task = "TM=" + question->m_strId;
      break;
  }
  work.keyFrames = work.online;
  work.header = out.header;
  work.body = out.body;
  if (out.page == 0) return;
  const int index = question->m_nIndexInCard + out.page;
  if (index < 0 || index >= total) return;
  if (const CTMBasicInfo* next = meeting.FindQuestion(card.m_vecQuestionIds[static_cast<std::size_t>(index)])) {
    ShowMemberQuestion(member, &board, *next, total, work);
  }
}

// No card running: keys 5 and 6 page through the last card's answers. Registry
// lock held.
void BrowseKey(tagUserBoardInfo& member, const CMeetingInfo& meeting, int key, tagKeyWork& work) {
  const auto* last = dynamic_cast<const CTMPaperInfo*>(meeting.GetLastQuestion());
  if (last == nullptr || last->m_vecQuestionIds.size() < 2) return;
  const int total = static_cast<int>(last->m_vecQuestionIds.size());
  const std::string& viewed =
      member.m_strBrowseQuestionId.empty() ? member.m_strLastQuestionId : member.m_strBrowseQuestionId;
  int index = -1;
  for (int i = 0; i < total; ++i) {
    if (last->m_vecQuestionIds[static_cast<std::size_t>(i)] == viewed) index = i;
  }
  if (index < 0) return;  // viewing nothing of the last card
  const int step = answerkeys::BrowseStep(key, index, total);
  if (step == 0) return;
  const CTMBasicInfo* question = meeting.FindQuestion(last->m_vecQuestionIds[static_cast<std::size_t>(index + step)]);
  if (question == nullptr) return;
  const tagUserAnswerInfo* answer = member.FindAnswer(question->m_strId);
  if (answer == nullptr) return;
  textframe::BuildAnswerState(question, answer->m_strAnswer, answer->m_strRightAnswer, answer->m_nResult, true, total,
                              work.pageBody, work.pageHeader);
  member.m_strBrowseQuestionId = question->m_strId;
  if (!work.online) {
    work.pageBody.clear();
    work.pageHeader.clear();
  }
}

}  // namespace

void CAnswerCards::HandleAnswerKey(const std::string& boardKey, int key) {
  m_ui.AssertCurrent();
  tagKeyWork work;
  m_meetings.WithMember(boardKey, [&](tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                      const std::shared_ptr<tagQZBoardInfo>& board) {
    if (meeting == nullptr) return;
    work.board = board;
    work.online = board && board->m_nState.load() == kBoardOnline;
    if (const CTMBasicInfo* current = meeting->GetCurrentQuestion()) {
      const auto* card = dynamic_cast<const CTMPaperInfo*>(current);
      if (card == nullptr || card->m_vecQuestionIds.empty() || !board) return;
      AnswerKeyOnCard(member, *meeting, *card, *board, key, work);
    } else {
      BrowseKey(member, *meeting, key, work);
    }
  });
  if (work.submit && !m_recg.SubmitStrokes(work.board, work.language, work.task)) {
    // Not sent: the board is no longer waiting and asks for the key again.
    work.header = answerkeys::tagShownText{G("【填空题】 按[确认]键识别"), {}};
  }
  if (work.keyFrames) {
    QueueFrames(work.board, work.header ? TextFrame(1, *work.header) : std::string(),
                work.body ? TextFrame(2, *work.body) : std::string());
  }
  QueueFrames(work.board, work.pageBody, work.pageHeader);
  if (work.changed) {
    const std::vector<const tagUserAnswerInfo*> list{&*work.changed};
    for (CONNID connId : work.clients) m_workServer.SendAnswerInfosBroad(connId, list);
  }
}

// ---- Recognised answers ---------------------------------------------------------------

void CAnswerCards::ApplyRecognizedAnswer(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                                         const std::string& questionId, const std::string& text) {
  m_ui.AssertCurrent();
  if (!board) return;
  // Only the question the member is answering now, on the card that runs now,
  // with nothing submitted yet and the board waiting for it: a late result after
  // an end, an abort, a cancel or a new card changes nothing.
  bool taken = false;
  int total = 0;
  int indexInCard = 0;
  m_meetings.WithMember(boardKey, [&](tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                      const std::shared_ptr<tagQZBoardInfo>&) {
    if (meeting == nullptr) return;
    const CTMBasicInfo* question = meeting->FindQuestion(questionId);
    if (question == nullptr || question->m_nKind != kFillInKind) return;
    if (question->m_nStatus == kStatusEnded || question->m_nStatus == kStatusForcedEnd) return;
    const auto* card = dynamic_cast<const CTMPaperInfo*>(meeting->GetCurrentQuestion());
    if (card == nullptr) return;
    const std::vector<std::string>& ids = card->m_vecQuestionIds;
    if (std::find(ids.begin(), ids.end(), questionId) == ids.end()) return;
    if (!board->IsWaiting()) return;
    if (member.m_strCurQuestionId != questionId) return;
    tagUserAnswerInfo* answer = member.FindAnswer(questionId);
    if (answer == nullptr || !answer->m_strAnswer.empty()) return;
    answer->m_strPending = text;
    taken = true;
    total = static_cast<int>(ids.size());
    indexInCard = question->m_nIndexInCard;
  });
  if (!taken) return;

  board->StopRecording();
  if (total > 1) {
    const std::string body = G("第") + std::to_string(indexInCard + 1) + "/" + std::to_string(total) +
                             G("题") + "\n\n" + text;
    QueueFrames(board, textframe::BuildPlainFrame(textframe::kPosTop, body), std::string());
  } else {
    QueueFrames(board, textframe::BuildPlainFrame(textframe::kPosMiddle, text), std::string());
  }
  QueueFrames(board, textframe::BuildPlainFrame(textframe::kPosBottom, G("【填空题】 按[√]键提交")), std::string());
}
