#include "dialogs/classtesthost.h"

#include "app/localcards.h"
#include "app/recognitionrequests.h"
#include "common/jwmsg.h"
#include "common/qztmmsg.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"

namespace {

std::optional<tagClassTestCard> CardOf(const CMeetingInfo& meeting, const CTMBasicInfo* question) {
  const auto* paper = dynamic_cast<const CTMPaperInfo*>(question);
  if (!paper) return std::nullopt;
  tagClassTestCard card;
  card.id = paper->m_strId;
  for (const std::string& id : paper->m_vecQuestionIds) {
    const CTMBasicInfo* known = meeting.FindQuestion(id);
    card.questions.push_back({id, known ? known->m_nKind : -1});
  }
  return card;
}

tagClassTestAnswer AnswerOf(const tagUserBoardInfo& member, const tagUserAnswerInfo& answer) {
  return {member.m_strMeetingId, member.m_strUserId, answer.m_strQuestionId,
          answer.m_strAnswer,    answer.m_nSeconds,  answer.m_nResult};
}

}  // namespace

bool CHubClassTestHost::HasCurrentMeeting() { return !meetings_.CurrentOrFirstId().empty(); }

// The cards are read under the registry's lock and leave it as copies.
std::optional<tagClassTestCard> CHubClassTestHost::CurrentCard() {
  std::optional<tagClassTestCard> card;
  meetings_.ReadMeeting(meetings_.CurrentOrFirstId(),
                        [&](const CMeetingInfo& meeting) { card = CardOf(meeting, meeting.GetCurrentQuestion()); });
  return card;
}

std::optional<tagClassTestCard> CHubClassTestHost::FindCard(const std::string& id) {
  std::optional<tagClassTestCard> card;
  meetings_.ReadMeeting(meetings_.CurrentOrFirstId(),
                        [&](const CMeetingInfo& meeting) { card = CardOf(meeting, meeting.FindQuestion(id)); });
  return card;
}

std::vector<std::string> CHubClassTestHost::MainQuestionIds() {
  std::vector<std::string> ids;
  meetings_.ReadMeeting(meetings_.CurrentOrFirstId(), [&](const CMeetingInfo& meeting) {
    for (const CTMBasicInfo* question : meeting.MainQuestions()) {
      if (question) ids.push_back(question->m_strId);
    }
  });
  return ids;
}

std::vector<tagClassTestBoard> CHubClassTestHost::Boards() {
  std::vector<tagClassTestBoard> boards;
  for (const auto& board : meetings_.GetBoards()) {
    boards.push_back({board->m_strBoardId, board->m_nState.load(), board->m_bLFlag.load()});
  }
  return boards;
}

// Copies of the member, made under the registry's lock: socket threads change
// members meanwhile.
std::optional<tagClassTestAnswer> CHubClassTestHost::FindAnswer(const std::string& boardId,
                                                                const std::string& questionId) {
  std::optional<tagUserBoardInfo> member = meetings_.CopyMember(boardId);
  if (!member) return std::nullopt;
  const tagUserAnswerInfo* answer = member->FindAnswer(questionId);
  if (!answer) return std::nullopt;
  return AnswerOf(*member, *answer);
}

std::optional<tagClassTestAnswer> CHubClassTestHost::CurrentAnswer(const std::string& boardId) {
  std::optional<tagUserBoardInfo> member = meetings_.CopyMember(boardId);
  if (!member) return std::nullopt;
  if (const tagUserAnswerInfo* answer = member->FindAnswer(member->m_strCurQuestionId)) {
    return AnswerOf(*member, *answer);
  }
  tagClassTestAnswer current;
  current.meetingId = member->m_strMeetingId;
  current.userId = member->m_strUserId;
  current.questionId = member->m_strCurQuestionId;
  return current;
}

void CHubClassTestHost::SendCard(CQZTMPaperMsg& card) { cards_.SendLocalCard(card); }

std::string CHubClassTestHost::RecgLanguage() { return recg_.RecgLanguage(); }

std::string CHubClassTestHost::RecgParam() { return recg_.RecgParam(); }
