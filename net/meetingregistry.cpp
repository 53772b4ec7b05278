#include "net/meetingregistry.h"

#include <algorithm>
#include <utility>

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/boardregistry.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {
// The connections to close for a meeting: meeting clients first, then data
// clients, zeros skipped.
void CollectClients(const CMeetingInfo& meeting, std::vector<std::uint32_t>& out) {
  for (std::uint32_t id : meeting.m_vecMeetingClients)
    if (id != 0) out.push_back(id);
  for (std::uint32_t id : meeting.m_vecDataClients)
    if (id != 0) out.push_back(id);
}
}  // namespace

CMeetingRegistry::CMeetingRegistry(const CBoardRegistry& boards, std::function<std::int64_t()> startTime)
    : m_boards(boards), m_startTime(std::move(startTime)) {}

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
