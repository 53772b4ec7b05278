#include "net/meetinginfo.h"

#include <algorithm>

#include "common/helpers.h"
#include "common/jwmsg.h"

CMeetingInfo::~CMeetingInfo() { Clear(); }

namespace {
bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t connId) {
  return std::find(list.begin(), list.end(), connId) != list.end();
}
void EraseFirst(std::vector<std::uint32_t>& list, std::uint32_t connId) {
  auto it = std::find(list.begin(), list.end(), connId);
  if (it != list.end()) list.erase(it);
}
}  // namespace

bool CMeetingInfo::HasMeetingClient(std::uint32_t connId) const { return Contains(m_vecMeetingClients, connId); }
bool CMeetingInfo::HasDataClient(std::uint32_t connId) const { return Contains(m_vecDataClients, connId); }
void CMeetingInfo::RemoveMeetingClient(std::uint32_t connId) { EraseFirst(m_vecMeetingClients, connId); }
void CMeetingInfo::RemoveDataClient(std::uint32_t connId) { EraseFirst(m_vecDataClients, connId); }

bool CMeetingInfo::AddMember(tagUserBoardInfo* member) {
  if (!member) return false;
  m_vecMembers.push_back(member);
  m_mapMembers[member->m_strBoardKey] = member;
  return true;
}

tagUserBoardInfo* CMeetingInfo::FindMember(const std::string& boardKey) const {
  auto it = m_mapMembers.find(boardKey);
  return it == m_mapMembers.end() ? nullptr : it->second;
}

bool CMeetingInfo::RemoveMember(tagUserBoardInfo* member) {
  if (!member) return false;
  auto it = std::find(m_vecMembers.begin(), m_vecMembers.end(), member);
  if (it != m_vecMembers.end()) m_vecMembers.erase(it);
  return m_mapMembers.erase(member->m_strBoardKey) > 0;
}

void CMeetingInfo::Register(CTMBasicInfo& question, std::int32_t time) {
  question.m_nNumber = ++m_nQuestionSeq;
  question.m_nStatus = 1;
  question.m_nStartTime = question.m_nUpdateTime = time;
  m_mapQuestions[question.m_strId] = &question;
}

int CMeetingInfo::AddQuestionGroup(std::unique_ptr<CTMBasicInfo> main,
                                   std::vector<std::unique_ptr<CTMBasicInfo>> subs) {
  if (!main) return -1;
  const std::int32_t t = TickMillis();
  CTMBasicInfo* head = main.get();
  Register(*head, t);
  m_vecQuestions.push_back(std::move(main));
  m_vecMainQuestions.push_back(head);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    if (!subs[i]) continue;
    Register(*subs[i], t);
    subs[i]->m_nIndexInCard = static_cast<std::int32_t>(i);
    m_vecQuestions.push_back(std::move(subs[i]));
  }
  m_nCurQuestion = m_nLastStarted = head->m_nNumber;
  m_nCurType = head->m_nKind;
  return head->m_nNumber;
}

void CMeetingInfo::SetGroupState(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs, int state) {
  if (main) {
    const std::int32_t t = TickMillis();
    main->m_nStatus = state;
    main->m_nUpdateTime = t;
    for (CTMBasicInfo* sub : subs) {
      if (!sub) continue;
      sub->m_nStatus = state;
      sub->m_nUpdateTime = t;
    }
  }
  ResetCurrentQuestion();
}

void CMeetingInfo::EndQuestionGroup(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs) {
  SetGroupState(main, subs, 3);
}

void CMeetingInfo::AbortQuestionGroup(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs) {
  SetGroupState(main, subs, 4);
}

CTMBasicInfo* CMeetingInfo::GetQuestionAt(int sequence) const {
  if (sequence < 0 || sequence >= static_cast<int>(m_vecQuestions.size())) return nullptr;
  return m_vecQuestions[static_cast<std::size_t>(sequence)].get();
}

CTMBasicInfo* CMeetingInfo::FindQuestion(const std::string& questionId) const {
  auto it = m_mapQuestions.find(questionId);
  return it == m_mapQuestions.end() ? nullptr : it->second;
}

void CMeetingInfo::Clear() {
  // Lookups go first so that nothing can reach a question being freed.
  m_mapQuestions.clear();
  m_vecMainQuestions.clear();
  while (!m_vecQuestions.empty()) {
    if (m_vecQuestions.back()) m_vecQuestions.back()->ReleaseData();
    m_vecQuestions.pop_back();
  }
  m_vecMeetingClients.clear();
  m_vecDataClients.clear();
  m_vecMembers.clear();
  m_mapMembers.clear();
}
