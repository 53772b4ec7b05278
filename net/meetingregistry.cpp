#include "net/meetingregistry.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/boardregistry.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {
// The connections to close for a meeting: meeting clients first, then data
// clients, zeros skipped.
void CollectClients(const CMeetingInfo& meeting, std::vector<std::uint32_t>& out) {
  for (std::uint32_t id : meeting.MeetingClients())
    if (id != 0) out.push_back(id);
  for (std::uint32_t id : meeting.DataClients())
    if (id != 0) out.push_back(id);
}

void PostBoard(IEventSink* events, int code, std::shared_ptr<tagQZBoardInfo> board) {
  if (events == nullptr) return;
  HubEvent ev;
  ev.code = code;
  ev.board = std::move(board);
  events->Post(std::move(ev));
}
}  // namespace

std::vector<std::string> tagMeetingView::MemberKeys() const {
  std::vector<std::string> keys;
  keys.reserve(members.size());
  for (const tagUserBoardInfo& member : members) keys.push_back(member.m_strBoardKey);
  return keys;
}

const tagUserBoardInfo* tagMeetingView::FindMember(const std::string& boardKey) const {
  for (const tagUserBoardInfo& member : members)
    if (member.m_strBoardKey == boardKey) return &member;
  return nullptr;
}

CMeetingRegistry::CMeetingRegistry(CServerSettings settings, std::function<std::int64_t()> startTime,
                                   IEventSink* events)
    : m_startTime(std::move(startTime)), m_pEvents(events), m_boards(settings) {}

// ---- For the work server ------------------------------------------------------------

std::vector<tagUserBoardInfo> CMeetingRegistry::LinkedMembers(const CMeetingInfo& meeting) {
  std::vector<tagUserBoardInfo> out;
  for (const tagUserBoardInfo* member : meeting.m_vecMembers) {
    if (member != nullptr && member->IsLinked()) out.push_back(member->WireCopy());
  }
  return out;
}

bool CMeetingRegistry::OverMembersCap(const CMeetingInfo* meeting, const std::vector<tagUserBoardInfo>& announced,
                                      std::size_t cap) {
  // Keys the meeting does not list yet; an empty key never becomes a member.
  std::set<std::string> added;
  for (const tagUserBoardInfo& member : announced) {
    if (!member.m_strBoardKey.empty() && (meeting == nullptr || meeting->FindMember(member.m_strBoardKey) == nullptr)) {
      added.insert(member.m_strBoardKey);
    }
  }
  const std::size_t held = meeting != nullptr ? meeting->m_vecMembers.size() : 0;
  return held + added.size() > cap;
}

bool CMeetingRegistry::IsOwnedBy(const std::string& meetingId, std::uint32_t connId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  return meeting && meeting->m_dwOwnerConnId == connId;
}

tagOpenPlan CMeetingRegistry::PlanOpen(const std::string& meetingId, const std::string& meetingName,
                                       const ParamTest& isParam, const std::vector<tagUserBoardInfo>& announced,
                                       std::size_t membersCap) const {
  tagOpenPlan plan;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> found = Find(meetingId);
  if (found) {
    plan.bFound = true;
    plan.llCreateTime = found->m_llCreateTime;
    plan.llSecondTime = found->m_llSecondTime;
    plan.nCode = found->HasOwner() ? 3 : 2;
  } else if (!m_pCurrent) {
    plan.nCode = 1;
    plan.bCreate = true;
    plan.bClear = isParam(meetingName);
  } else if (isParam(meetingName)) {
    plan.nCode = 0;
    plan.bCreate = true;
    plan.bClear = true;
  } else {
    plan.bAnswered = false;
    return plan;
  }
  // Opening the Param meeting clears all meetings first and takes its members
  // from the online boards, so no cap applies to it.
  plan.bParam = plan.bClear || (found && isParam(found->m_strKeyText));
  plan.bOverMembersCap = OverMembersCap(found.get(), announced, membersCap);
  return plan;
}

tagJoinResult CMeetingRegistry::Open(const tagOpenPlan& plan, const std::string& meetingId,
                                     const std::string& meetingName, bool own, std::uint32_t connId,
                                     const ParamTest& isParam, const std::vector<tagUserBoardInfo>& announced) {
  tagJoinResult out;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = plan.bFound ? Find(meetingId) : nullptr;
  if (plan.bCreate) {
    meeting = Add(meetingId, meetingName, 0, 0);
    if (!meeting) meeting = Find(meetingId);
  }
  if (!meeting) return out;
  out.bFound = true;
  out.strMeetingId = meeting->m_strMeetingId;
  out.llFirstTime = meeting->m_llCreateTime;
  out.llSecondTime = meeting->m_llSecondTime;
  if (own) {
    out.bJoined = true;
    meeting->m_dwOwnerConnId = connId;
    if (!meeting->HasMeetingClient(connId)) meeting->AddMeetingClient(connId);
    if (isParam(meeting->m_strKeyText)) {
      SetCurrent(meeting, connId);
    } else {
      AddMembers(meeting, connId, announced);
    }
    out.linkedMembers = LinkedMembers(*meeting);
    for (const tagUserBoardInfo* member : meeting->m_vecMembers) {
      if (member != nullptr && member->m_dwValue == connId) out.ownMembers.push_back(member->WireCopy());
    }
    out.dataClients = meeting->m_vecDataClients;
  }
  if (meeting->m_vecMeetingClients.size() > 1 && !out.ownMembers.empty()) {
    for (std::uint32_t other : meeting->m_vecMeetingClients) {
      if (other != connId) out.otherClients.push_back(other);
    }
  }
  return out;
}

tagJoinResult CMeetingRegistry::Join(const std::string& meetingId, const std::string& meetingName,
                                     std::uint32_t connId, const std::vector<tagUserBoardInfo>& announced,
                                     std::size_t membersCap) {
  tagJoinResult out;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) {
    out.nCode = 6;
    return out;
  }
  out.bFound = true;
  if (meeting->m_strKeyText != meetingName) {
    out.nCode = 5;
  } else if (OverMembersCap(meeting.get(), announced, membersCap)) {
    // Refused like a join with the wrong name: nothing changes.
    out.nCode = 5;
    out.bCapRefused = true;
  } else {
    out.nCode = 4;
    out.bJoined = true;
    out.strMeetingId = meeting->m_strMeetingId;
    out.llFirstTime = meeting->m_llCreateTime;
    out.llSecondTime = meeting->m_llSecondTime;
    if (!meeting->HasMeetingClient(connId)) meeting->AddMeetingClient(connId);
    AddMembers(meeting, connId, announced);
    out.linkedMembers = LinkedMembers(*meeting);
  }
  return out;
}

bool CMeetingRegistry::AttachDataClient(const std::string& meetingId, std::uint32_t connId,
                                        const std::vector<std::string>& boardIds,
                                        std::vector<std::shared_ptr<tagQZBoardInfo>>& live) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return false;
  live.clear();
  for (const std::string& id : boardIds) live.push_back(m_boards.FindLive(id));
  if (!meeting->HasDataClient(connId)) meeting->AddDataClient(connId);
  return true;
}

bool CMeetingRegistry::LeaveAsMeetingClient(const std::string& meetingId, std::uint32_t connId,
                                            std::vector<std::uint32_t>& dataClients) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  // Only a connection that owns or joined the meeting as a meeting client
  // leaves it here (a client can change its kind with a repeated init).
  if (!meeting || (meeting->m_dwOwnerConnId != connId && !meeting->HasMeetingClient(connId))) return false;
  if (meeting->m_dwOwnerConnId == connId) {
    meeting->m_dwOwnerConnId = 0;  // the sweep drops it if nobody re-opens it
  }
  meeting->RemoveMeetingClient(connId);
  for (tagUserBoardInfo* member : meeting->m_vecMembers) {
    if (member != nullptr && member->m_dwValue == connId) {
      member->m_dwValue = 0;
      member->m_byBoardState = 0;
    }
  }
  dataClients = meeting->m_vecDataClients;
  return true;
}

void CMeetingRegistry::LeaveAsDataClient(const std::string& meetingId, std::uint32_t connId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (meeting && meeting->HasDataClient(connId)) meeting->RemoveDataClient(connId);
}

std::vector<std::uint32_t> CMeetingRegistry::MeetingClients(const std::string& meetingId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  return meeting ? meeting->m_vecMeetingClients : std::vector<std::uint32_t>();
}

bool CMeetingRegistry::VisitQuestions(const std::string& meetingId, const std::vector<std::string>& questionIds,
                                      const std::function<void(const CTMBasicInfo&)>& visit) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return false;
  for (const std::string& id : questionIds) {
    if (const CTMBasicInfo* question = meeting->FindQuestion(id)) visit(*question);
  }
  return true;
}

// ---- For the hub ----------------------------------------------------------------------

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::BoardOnline(std::uint32_t connId, const std::string& boardId,
                                                              int mode, bool keepFrameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_boards.Online(connId, boardId, mode, keepFrameValue);
  }
  // Posted outside the lock: a sink may run the handler at once.
  PostBoard(m_pEvents, kEvBoardOnline, board);
  return board;
}

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId,
                                                                     int mode, int frameValue) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_boards.OnlineWithSeq(connId, boardId, mode, frameValue);
  }
  PostBoard(m_pEvents, kEvBoardOnline, board);
  return board;
}

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::BoardOffline(std::uint32_t connId, const std::string& boardId) {
  std::shared_ptr<tagQZBoardInfo> board;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    board = m_boards.Offline(connId, boardId);
  }
  if (board) PostBoard(m_pEvents, kEvBoardOffline, board);
  return board;
}

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::FindBoard(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.Find(boardId);
}

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::FindOnlineBoard(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.FindOnline(boardId);
}

std::shared_ptr<tagQZBoardInfo> CMeetingRegistry::FindLiveBoard(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.FindLive(boardId);
}

std::vector<std::shared_ptr<tagQZBoardInfo>> CMeetingRegistry::GetBoards() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.GetBoards();
}

int CMeetingRegistry::SweepBoards() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.Sweep([this](const std::string& boardId) { return HasMember(boardId); });
}

int CMeetingRegistry::BoardMisses(const std::string& boardId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_boards.Misses(boardId);
}

void CMeetingRegistry::ClearBoards() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_boards.Clear();
}

bool CMeetingRegistry::HasMeeting(const std::string& meetingId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Find(meetingId) != nullptr;
}

std::string CMeetingRegistry::CurrentId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pCurrent ? m_pCurrent->m_strMeetingId : std::string();
}

std::string CMeetingRegistry::CurrentOrFirstId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = CurrentOrFirst();
  return meeting ? meeting->m_strMeetingId : std::string();
}

std::vector<std::string> CMeetingRegistry::MeetingIds() const {
  std::vector<std::string> ids;
  std::lock_guard<std::mutex> lock(m_mutex);
  ids.reserve(m_vecMeetings.size());
  for (const auto& meeting : m_vecMeetings)
    if (meeting) ids.push_back(meeting->m_strMeetingId);
  return ids;
}

bool CMeetingRegistry::ReadMeeting(const std::string& meetingId,
                                   const std::function<void(const CMeetingInfo&)>& fn) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return false;
  fn(*meeting);
  return true;
}

tagMeetingView CMeetingRegistry::View(const CMeetingInfo& meeting) {
  tagMeetingView view;
  view.strMeetingId = meeting.m_strMeetingId;
  view.strKeyText = meeting.m_strKeyText;
  view.nCreated = meeting.m_nCreated;
  view.llCreateTime = meeting.m_llCreateTime;
  view.llSecondTime = meeting.m_llSecondTime;
  view.dwOwnerConnId = meeting.m_dwOwnerConnId;
  view.nIdleCount = meeting.m_nIdleCount;
  view.meetingClients = meeting.m_vecMeetingClients;
  view.dataClients = meeting.m_vecDataClients;
  for (const tagUserBoardInfo* member : meeting.m_vecMembers)
    if (member != nullptr) view.members.push_back(*member);
  view.nQuestionSeq = meeting.m_nQuestionSeq;
  view.nLastStarted = meeting.m_nLastStarted;
  view.nCurQuestion = meeting.m_nCurQuestion;
  view.nCurType = meeting.m_nCurType;
  view.nQuestionCount = meeting.QuestionCount();
  return view;
}

std::optional<tagMeetingView> CMeetingRegistry::Snapshot(const std::string& meetingId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return std::nullopt;
  return View(*meeting);
}

std::optional<tagUserBoardInfo> CMeetingRegistry::CopyMember(const std::string& boardKey) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const tagUserBoardInfo* member = FindMember(boardKey);
  if (member == nullptr) return std::nullopt;
  return *member;
}

bool CMeetingRegistry::HasMemberOf(const std::string& boardKey) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return FindMember(boardKey) != nullptr;
}

bool CMeetingRegistry::UpdateMember(const std::string& boardKey, const std::function<void(tagUserBoardInfo&)>& fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  tagUserBoardInfo* member = FindMember(boardKey);
  if (member == nullptr) return false;
  fn(*member);
  return true;
}

bool CMeetingRegistry::ReadMember(const std::string& boardKey,
                                  const std::function<void(const tagUserBoardInfo&)>& fn) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const tagUserBoardInfo* member = FindMember(boardKey);
  if (member == nullptr) return false;
  fn(*member);
  return true;
}

bool CMeetingRegistry::WithMember(const std::string& boardKey, const MemberScopeFn& fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  tagUserBoardInfo* member = FindMember(boardKey);
  if (member == nullptr) return false;
  const std::shared_ptr<CMeetingInfo> meeting = Find(member->m_strMeetingId);
  fn(*member, meeting.get(), m_boards.FindLive(boardKey));
  return true;
}

std::vector<std::string> CMeetingRegistry::OwnMemberKeys(const std::string& meetingId) const {
  std::vector<std::string> keys;
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return keys;
  for (const tagUserBoardInfo* member : meeting->m_vecMembers) {
    if (member != nullptr && member->m_strMeetingId == meetingId) keys.push_back(member->m_strBoardKey);
  }
  return keys;
}

std::size_t CMeetingRegistry::GetMemberCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mapMembers.size();
}

std::vector<std::uint32_t> CMeetingRegistry::OnlineBoardsOf(const std::string& meetingId,
                                                            const std::vector<std::string>& boardKeys) const {
  std::vector<std::uint32_t> connections;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return connections;
  // Only members that still belong to this meeting, on boards online now.
  auto reach = [&](const tagUserBoardInfo* member) {
    if (!member || member->m_strMeetingId != meeting->m_strMeetingId) return;
    if (auto board = m_boards.FindOnline(member->m_strBoardKey)) connections.push_back(board->m_dwConnID.load());
  };
  if (boardKeys.empty()) {
    for (const tagUserBoardInfo* member : meeting->m_vecMembers) reach(member);
  } else {
    for (const std::string& key : boardKeys) reach(meeting->FindMember(key));
  }
  return connections;
}

std::string CMeetingRegistry::ReportBoard(const tagQZBoardInfo& board, bool online,
                                          std::vector<tagUserBoardInfo>& report) {
  std::lock_guard<std::mutex> lock(m_mutex);
  tagUserBoardInfo* member = nullptr;
  std::shared_ptr<CMeetingInfo> target = MemberForBoard(board, online, member);
  if (!target || !member) return std::string();
  member->m_byBoardState = static_cast<std::uint8_t>(board.m_nState.load());
  report.push_back(member->WireCopy());
  return target->m_strMeetingId;
}

int CMeetingRegistry::AddQuestionGroup(const std::string& meetingId, std::unique_ptr<CTMBasicInfo> card,
                                       std::vector<std::unique_ptr<CTMBasicInfo>> questions) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  if (!meeting) return -1;
  return meeting->AddQuestionGroup(std::move(card), std::move(questions));
}

void CMeetingRegistry::CloseQuestionGroup(const std::string& meetingId, CTMBasicInfo* card,
                                          const std::vector<CTMBasicInfo*>& questions, bool abort) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> found = Find(meetingId);
  if (!found) return;
  CMeetingInfo& meeting = *found;
  const CTMBasicInfo* current = meeting.GetCurrentQuestion();
  const int currentSeq = meeting.m_nCurQuestion;
  const int currentType = meeting.m_nCurType;
  if (abort) {
    meeting.AbortQuestionGroup(card, questions);
  } else {
    meeting.EndQuestionGroup(card, questions);
  }
  if (current != nullptr && current != card) {
    meeting.m_nCurQuestion = currentSeq;
    meeting.m_nCurType = currentType;
  }
}

bool CMeetingRegistry::UpdateQuestion(const std::string& meetingId, const std::string& questionId,
                                      const std::function<bool(CTMBasicInfo&)>& update) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::shared_ptr<CMeetingInfo> meeting = Find(meetingId);
  CTMBasicInfo* question = meeting ? meeting->FindQuestion(questionId) : nullptr;
  return question != nullptr && update(*question);
}

tagMeetingRemains CMeetingRegistry::TakeAllMeetings() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return TakeAll();
}

tagMeetingRemains CMeetingRegistry::TakeMeeting(const std::string& meetingId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Take(meetingId);
}

tagMeetingRemains CMeetingRegistry::SweepMeetings(bool& anyWithoutOwner) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Sweep(anyWithoutOwner);
}

void CMeetingRegistry::Release(tagMeetingRemains& remains) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& meeting : remains.meetings)
    if (meeting) meeting->Clear();
  for (auto& member : remains.members)
    if (member) member->Reset();
  remains.members.clear();
  remains.meetings.clear();
}

bool CMeetingRegistry::AddMeeting(const std::string& meetingId, const std::string& keyText, std::uint64_t firstTime,
                                  std::uint64_t secondTime) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return Add(meetingId, keyText, firstTime, secondTime) != nullptr;
}

void CMeetingRegistry::MakeCurrent(const std::string& meetingId, std::uint32_t value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SetCurrent(Find(meetingId), value);
}

void CMeetingRegistry::EnterMembers(const std::string& meetingId, std::uint32_t value,
                                    const std::vector<tagUserBoardInfo>& announced) {
  std::lock_guard<std::mutex> lock(m_mutex);
  AddMembers(Find(meetingId), value, announced);
}

// ---- Look-ups ------------------------------------------------------------------------

std::shared_ptr<CMeetingInfo> CMeetingRegistry::Find(const std::string& meetingId) const {
  auto it = m_mapMeetings.find(meetingId);
  return it == m_mapMeetings.end() ? nullptr : it->second;
}

std::shared_ptr<CMeetingInfo> CMeetingRegistry::CurrentOrFirst() const {
  if (m_pCurrent) return m_pCurrent;
  return m_vecMeetings.empty() ? nullptr : m_vecMeetings.front();
}

tagUserBoardInfo* CMeetingRegistry::FindMember(const std::string& boardKey) const {
  auto it = m_mapMembers.find(boardKey);
  return it == m_mapMembers.end() ? nullptr : it->second.get();
}

// ---- Opening meetings and entering members -------------------------------------------

std::shared_ptr<CMeetingInfo> CMeetingRegistry::Add(const std::string& meetingId, const std::string& keyText,
                                                    std::uint64_t firstTime, std::uint64_t secondTime) {
  if (m_mapMeetings.count(meetingId) != 0) return nullptr;
  auto meeting = std::make_shared<CMeetingInfo>(meetingId);
  meeting->m_strKeyText = keyText;
  meeting->m_nCreated = 1;
  meeting->m_llCreateTime = firstTime != 0 ? static_cast<std::int64_t>(firstTime) : EpochMillis();
  meeting->m_llSecondTime = secondTime != 0 ? static_cast<std::int64_t>(secondTime) : meeting->m_llCreateTime;
  m_vecMeetings.push_back(meeting);
  m_mapMeetings[meetingId] = meeting;
  return meeting;
}

std::unique_ptr<tagUserBoardInfo> CMeetingRegistry::NewMember(const tagUserBoardInfo& source) {
  auto member = std::make_unique<tagUserBoardInfo>(source.m_strMeetingId, source.m_strUserId, source.m_strBoardKey);
  member->m_nameItem = source.m_nameItem;
  return member;
}

void CMeetingRegistry::Link(tagUserBoardInfo& member, const tagQZBoardInfo& board) const {
  member.m_byBoardState = static_cast<std::uint8_t>(board.m_nState.load());
  if (member.IsLinked()) return;
  member.m_strLinkText = board.m_strNumber;
  member.m_byBoardMode = static_cast<std::uint8_t>(board.m_nMode.load());
  // The join time is signed: a board created before the start tick settled
  // counts back from the start time.
  member.m_ullTimeBase = static_cast<std::uint64_t>(m_startTime() + static_cast<std::int64_t>(board.m_nJoinTime));
  member.m_nPointCount = board.GetPointCount();
}

tagUserBoardInfo* CMeetingRegistry::Enter(const std::shared_ptr<CMeetingInfo>& meeting,
                                          const tagUserBoardInfo& source) {
  auto created = NewMember(source);
  tagUserBoardInfo* member = created.get();
  m_mapMembers[member->m_strBoardKey] = std::move(created);
  meeting->AddMember(member);
  return member;
}

void CMeetingRegistry::SetCurrent(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value) {
  if (!meeting) return;
  m_pCurrent = meeting;
  for (const auto& board : m_boards.GetBoards()) {
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    tagUserBoardInfo* member = FindMember(board->m_strBoardId);
    if (member) {
      // It stays in whatever meeting it is in.
      member->m_dwValue = value;
      member->m_byBoardState = static_cast<std::uint8_t>(board->m_nState.load());
      continue;
    }
    member = Enter(meeting, tagUserBoardInfo(meeting->m_strMeetingId, std::string(), board->m_strBoardId));
    member->m_dwValue = value;
    Link(*member, *board);
  }
}

void CMeetingRegistry::AddMembers(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value,
                                  const std::vector<tagUserBoardInfo>& announced) {
  if (!meeting) return;
  const std::string& meetingId = meeting->m_strMeetingId;
  for (const tagUserBoardInfo& source : announced) {
    if (source.m_strBoardKey.empty()) continue;
    tagUserBoardInfo* member = FindMember(source.m_strBoardKey);
    if (!member) {
      member = Enter(meeting, source);
      // Whatever meeting id the client wrote, the member belongs to the meeting
      // that announced it; otherwise ending that meeting would leave the member
      // (and its board) behind for good.
      member->m_strMeetingId = meetingId;
    } else {
      if (member->m_strMeetingId != meetingId) {
        if (!member->m_strMeetingId.empty()) {
          if (auto old = Find(member->m_strMeetingId)) old->RemoveMember(member);
        }
        member->m_strMeetingId = meetingId;
        member->m_strLinkText.clear();  // linked afresh below
      }
      member->m_strUserId = source.m_strUserId;
      member->m_nameItem = source.m_nameItem;
      if (!meeting->FindMember(member->m_strBoardKey)) meeting->AddMember(member);
    }
    member->m_dwValue = value;
    if (auto board = m_boards.FindLive(member->m_strBoardKey)) {
      Link(*member, *board);
    } else {
      member->m_byBoardState = 0;
    }
  }
}

std::shared_ptr<CMeetingInfo> CMeetingRegistry::MemberForBoard(const tagQZBoardInfo& board, bool online,
                                                               tagUserBoardInfo*& member) {
  member = FindMember(board.m_strBoardId);
  if (member) {
    // A member's board state goes to the member's own meeting, current or not.
    return Find(member->m_strMeetingId);
  }
  if (!online || !m_pCurrent) return nullptr;
  member = Enter(m_pCurrent, tagUserBoardInfo(m_pCurrent->m_strMeetingId, std::string(), board.m_strBoardId));
  member->m_dwValue = m_pCurrent->m_dwOwnerConnId;
  Link(*member, board);
  return m_pCurrent;
}

// ---- Removing meetings -------------------------------------------------------------------

void CMeetingRegistry::TakeMembers(CMeetingInfo& meeting, std::vector<std::unique_ptr<tagUserBoardInfo>>& out) {
  for (tagUserBoardInfo* member : meeting.m_vecMembers) {
    // A member that moved on to another meeting stays.
    if (!member || member->m_strMeetingId != meeting.m_strMeetingId) continue;
    auto it = m_mapMembers.find(member->m_strBoardKey);
    // Only the record the map owns is freed; a stale list entry never is.
    if (it != m_mapMembers.end() && it->second.get() == member) {
      out.push_back(std::move(it->second));
      m_mapMembers.erase(it);
    }
  }
}

tagMeetingRemains CMeetingRegistry::TakeAll() {
  tagMeetingRemains out;
  m_mapMeetings.clear();
  out.meetings.swap(m_vecMeetings);
  for (auto& entry : m_mapMembers)
    if (entry.second) out.members.push_back(std::move(entry.second));
  m_mapMembers.clear();
  m_pCurrent.reset();
  for (const auto& meeting : out.meetings)
    if (meeting) CollectClients(*meeting, out.clients);
  return out;
}

tagMeetingRemains CMeetingRegistry::Take(const std::string& meetingId) {
  tagMeetingRemains out;
  auto it = m_mapMeetings.find(meetingId);
  if (it == m_mapMeetings.end()) return out;
  std::shared_ptr<CMeetingInfo> meeting = std::move(it->second);
  m_mapMeetings.erase(it);
  auto pos = std::find(m_vecMeetings.begin(), m_vecMeetings.end(), meeting);
  if (pos != m_vecMeetings.end()) m_vecMeetings.erase(pos);
  if (m_pCurrent == meeting) m_pCurrent.reset();
  if (!meeting) return out;
  CollectClients(*meeting, out.clients);
  TakeMembers(*meeting, out.members);
  out.meetings.push_back(std::move(meeting));
  return out;
}

tagMeetingRemains CMeetingRegistry::Sweep(bool& anyWithoutOwner) {
  tagMeetingRemains out;
  anyWithoutOwner = false;
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < m_vecMeetings.size(); ++i) {
    CMeetingInfo* meeting = m_vecMeetings[i].get();
    if (!meeting) continue;
    if (meeting->m_dwOwnerConnId != 0) {
      meeting->m_nIdleCount = 0;
      continue;
    }
    anyWithoutOwner = true;
    if (++meeting->m_nIdleCount >= kSweepPassesToDrop) {
      m_mapMeetings.erase(meeting->m_strMeetingId);
      CollectClients(*meeting, out.clients);
      marked.push_back(i);
    }
  }
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    std::shared_ptr<CMeetingInfo> meeting = std::move(m_vecMeetings[*it]);
    m_vecMeetings.erase(m_vecMeetings.begin() + static_cast<std::ptrdiff_t>(*it));
    if (!meeting) continue;
    if (m_pCurrent == meeting) m_pCurrent.reset();
    TakeMembers(*meeting, out.members);
    QZLOG("Meeting Dropped:" << meeting->m_strMeetingId);
    out.meetings.push_back(std::move(meeting));
  }
  return out;
}
