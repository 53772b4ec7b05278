// The hub's meetings and members: the registry the work server opens meetings
// and announces members through, the current meeting, the board-state reports
// to meetings, the meeting sweep and the unit-meeting message.
//
// Lifetimes: meetings are shared records, members are owned by the member map.
// Everything that removes a meeting frees its questions and members on the UI
// thread (the sweep hands them over), so no UI handler ever sees a member go
// under its feet; socket threads only reach both under the hub mutex.
#include <algorithm>
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {
constexpr int kSweepPassesToDrop = 10;

// What a removed meeting leaves behind until the UI thread frees it.
struct MeetingRemains {
  std::shared_ptr<CMeetingInfo> meeting;
  std::vector<std::unique_ptr<tagUserBoardInfo>> members;
};

// The connections to close for a meeting: meeting clients first, then data
// clients, zeros skipped. Hub mutex held.
void CollectClients(const CMeetingInfo& meeting, std::vector<std::uint32_t>& out) {
  for (std::uint32_t id : meeting.m_vecMeetingClients)
    if (id != 0) out.push_back(id);
  for (std::uint32_t id : meeting.m_vecDataClients)
    if (id != 0) out.push_back(id);
}
}  // namespace

// ---- Look-ups ------------------------------------------------------------------

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::FindMeetingLocked(const std::string& meetingId) const {
  auto it = m_mapMeetings.find(meetingId);
  return it == m_mapMeetings.end() ? nullptr : it->second;
}

tagUserBoardInfo* CQZLocalServerDlg::FindMemberByBoardLocked(const std::string& boardKey) const {
  auto it = m_mapMembers.find(boardKey);
  return it == m_mapMembers.end() ? nullptr : it->second.get();
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::FindMeeting(const std::string& meetingId) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return FindMeetingLocked(meetingId);
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::PeekCurrentMeeting() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_pCurMeeting;
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::GetCurrentMeeting() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  if (m_pCurMeeting) return m_pCurMeeting;
  return m_vecMeetings.empty() ? nullptr : m_vecMeetings.front();
}

std::vector<std::shared_ptr<CMeetingInfo>> CQZLocalServerDlg::GetMeetings() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_vecMeetings;
}

tagUserBoardInfo* CQZLocalServerDlg::FindMemberByBoard(const std::string& boardKey) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return FindMemberByBoardLocked(boardKey);
}

std::size_t CQZLocalServerDlg::GetMemberCount() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_mapMembers.size();
}

// ---- Opening meetings and entering members ------------------------------------------

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::AddMeetingLocked(const std::string& meetingId,
                                                                  const std::string& keyText,
                                                                  std::uint64_t firstTime,
                                                                  std::uint64_t secondTime) {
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

std::unique_ptr<tagUserBoardInfo> CQZLocalServerDlg::NewMember(const tagUserBoardInfo& source) {
  auto member = std::make_unique<tagUserBoardInfo>(source.m_strMeetingId, source.m_strUserId, source.m_strBoardKey);
  member->m_nameItem = source.m_nameItem;
  return member;
}

void CQZLocalServerDlg::LinkMemberLocked(tagUserBoardInfo& member, const tagQZBoardInfo& board) const {
  member.m_byBoardState = static_cast<std::uint8_t>(board.m_nState.load());
  if (member.IsLinked()) return;
  member.m_strLinkText = board.m_strNumber;
  member.m_byBoardMode = static_cast<std::uint8_t>(board.m_nMode.load());
  // The join time is signed: a board created before the start tick settled
  // counts back from the start time.
  member.m_ullTimeBase = static_cast<std::uint64_t>(m_config.GetStartTime() + static_cast<std::int64_t>(board.m_nJoinTime));
  member.m_nPointCount = board.GetPointCount();
}

void CQZLocalServerDlg::SetCurrentMeetingLocked(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value) {
  if (!meeting) return;
  m_pCurMeeting = meeting;
  for (const auto& board : m_boards.GetBoards()) {
    if (!board || board->m_nState.load() != kBoardOnline) continue;
    tagUserBoardInfo* member = FindMemberByBoardLocked(board->m_strBoardId);
    if (member) {
      // It stays in whatever meeting it is in.
      member->m_dwValue = value;
      member->m_byBoardState = static_cast<std::uint8_t>(board->m_nState.load());
      continue;
    }
    auto created = NewMember(tagUserBoardInfo(meeting->m_strMeetingId, std::string(), board->m_strBoardId));
    member = created.get();
    m_mapMembers[member->m_strBoardKey] = std::move(created);
    meeting->AddMember(member);
    member->m_dwValue = value;
    LinkMemberLocked(*member, *board);
  }
}

void CQZLocalServerDlg::AddMeetingMembersLocked(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value,
                                                const std::vector<tagUserBoardInfo>& announced) {
  if (!meeting) return;
  const std::string& meetingId = meeting->m_strMeetingId;
  for (const tagUserBoardInfo& source : announced) {
    // A member without a board key could never be reached by a board.
    if (source.m_strBoardKey.empty()) continue;
    tagUserBoardInfo* member = FindMemberByBoardLocked(source.m_strBoardKey);
    if (!member) {
      auto created = NewMember(source);
      // Whatever meeting id the client wrote, the member belongs to the
      // meeting that announced it; otherwise ending that meeting would leave
      // the member (and its board) behind for good.
      created->m_strMeetingId = meetingId;
      member = created.get();
      m_mapMembers[member->m_strBoardKey] = std::move(created);
      meeting->AddMember(member);
    } else {
      if (member->m_strMeetingId != meetingId) {
        if (!member->m_strMeetingId.empty()) {
          if (auto old = FindMeetingLocked(member->m_strMeetingId)) old->RemoveMember(member);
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
      LinkMemberLocked(*member, *board);
    } else {
      member->m_byBoardState = 0;
    }
  }
}

// ---- Board-state reports ------------------------------------------------------------

void CQZLocalServerDlg::ReportBoardState(const std::shared_ptr<tagQZBoardInfo>& board, bool online) {
  if (!board) return;
  std::shared_ptr<CMeetingInfo> target;
  std::vector<tagUserBoardInfo> report;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    tagUserBoardInfo* member = FindMemberByBoardLocked(board->m_strBoardId);
    if (member) {
      // A member's board state goes to the member's own meeting, current or not.
      target = FindMeetingLocked(member->m_strMeetingId);
    } else if (online && m_pCurMeeting) {
      auto created = NewMember(tagUserBoardInfo(m_pCurMeeting->m_strMeetingId, std::string(), board->m_strBoardId));
      member = created.get();
      m_mapMembers[member->m_strBoardKey] = std::move(created);
      m_pCurMeeting->AddMember(member);
      member->m_dwValue = m_pCurMeeting->m_dwOwnerConnId;
      LinkMemberLocked(*member, *board);
      target = m_pCurMeeting;
    }
    if (!target) return;
    member->m_byBoardState = static_cast<std::uint8_t>(board->m_nState.load());
    report.push_back(member->WireCopy());
  }
  if (online) {
    m_workServer.SendInitMembers(target, report);
  } else {
    m_workServer.SendMembersState(target, report);
  }
}

// ---- Removing meetings ------------------------------------------------------------------

void CQZLocalServerDlg::DisconnectMeetingClients(const std::shared_ptr<CMeetingInfo>& meeting) {
  if (!meeting) return;
  std::vector<std::uint32_t> clients;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    CollectClients(*meeting, clients);
  }
  for (std::uint32_t id : clients) m_workServer.DisconnectClient(id);
}

namespace {
// Takes the meeting's own members (those whose meeting id still names it) out
// of the member map. A member that moved on to another meeting stays. Hub
// mutex held.
void TakeMembers(CMeetingInfo& meeting, std::map<std::string, std::unique_ptr<tagUserBoardInfo>>& members,
                 std::vector<std::unique_ptr<tagUserBoardInfo>>& out) {
  for (tagUserBoardInfo* member : meeting.m_vecMembers) {
    if (!member || member->m_strMeetingId != meeting.m_strMeetingId) continue;
    auto it = members.find(member->m_strBoardKey);
    // Only the record the map owns is freed; a stale list entry never is.
    if (it != members.end() && it->second.get() == member) {
      out.push_back(std::move(it->second));
      members.erase(it);
    }
  }
}
}  // namespace

// A sweep running meanwhile is no concern: it takes what it drops out of the
// registry under the hub mutex, so each meeting and member is freed once.
void CQZLocalServerDlg::ClearMeetings() {
  std::vector<std::shared_ptr<CMeetingInfo>> meetings;
  std::map<std::string, std::unique_ptr<tagUserBoardInfo>> members;
  std::vector<std::uint32_t> clients;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    m_mapMeetings.clear();
    meetings.swap(m_vecMeetings);
    members.swap(m_mapMembers);
    m_pCurMeeting.reset();
    for (const auto& meeting : meetings)
      if (meeting) CollectClients(*meeting, clients);
  }
  for (std::uint32_t id : clients) m_workServer.DisconnectClient(id);
  std::lock_guard<std::mutex> lock(m_hubMutex);
  for (const auto& meeting : meetings)
    if (meeting) meeting->Clear();
  for (auto& entry : members)
    if (entry.second) entry.second->Reset();
  members.clear();
}

bool CQZLocalServerDlg::SweepMeetings() {
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    if (m_vecMeetings.empty()) return false;
  }
  bool result = false;
  std::vector<MeetingRemains> removed;
  std::vector<std::uint32_t> clients;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < m_vecMeetings.size(); ++i) {
      CMeetingInfo* meeting = m_vecMeetings[i].get();
      if (!meeting) continue;
      if (meeting->m_dwOwnerConnId != 0) {
        meeting->m_nIdleCount = 0;
        continue;
      }
      result = true;
      if (++meeting->m_nIdleCount >= kSweepPassesToDrop) {
        m_mapMeetings.erase(meeting->m_strMeetingId);
        CollectClients(*meeting, clients);
        marked.push_back(i);
      }
    }
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
      MeetingRemains remains;
      remains.meeting = std::move(m_vecMeetings[*it]);
      m_vecMeetings.erase(m_vecMeetings.begin() + static_cast<std::ptrdiff_t>(*it));
      if (!remains.meeting) continue;
      if (m_pCurMeeting == remains.meeting) m_pCurMeeting.reset();
      TakeMembers(*remains.meeting, m_mapMembers, remains.members);
      QZLOG("Meeting Dropped:" << remains.meeting->m_strMeetingId);
      removed.push_back(std::move(remains));
    }
  }
  for (std::uint32_t id : clients) m_workServer.DisconnectClient(id);
  if (!removed.empty()) {
    // Freed on the UI thread, where handlers may still hold these members. After
    // quit the task is refused and freed here: no handler runs any more then.
    m_loop.PostTask([this, removed = std::move(removed)]() mutable {
      std::lock_guard<std::mutex> lock(m_hubMutex);
      for (auto& r : removed) r.meeting->Clear();
      removed.clear();
    });
  }
  return result;
}

void CQZLocalServerDlg::HandleUnitMeeting(std::uint32_t connId, const CJWUnitMeetingMsg* msg) {
  if (!msg) return;
  auto client = m_workServer.FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) return;
  if (FindMeeting(msg->m_strMeetingId)) {
    MeetingRemains remains;
    {
      std::lock_guard<std::mutex> lock(m_hubMutex);
      auto it = m_mapMeetings.find(msg->m_strMeetingId);
      if (it != m_mapMeetings.end()) {
        remains.meeting = std::move(it->second);
        m_mapMeetings.erase(it);
        auto pos = std::find(m_vecMeetings.begin(), m_vecMeetings.end(), remains.meeting);
        if (pos != m_vecMeetings.end()) m_vecMeetings.erase(pos);
        if (m_pCurMeeting == remains.meeting) m_pCurMeeting.reset();
      }
    }
    if (remains.meeting) {
      // Closes the requester too when it works in the meeting.
      DisconnectMeetingClients(remains.meeting);
      std::lock_guard<std::mutex> lock(m_hubMutex);
      TakeMembers(*remains.meeting, m_mapMembers, remains.members);
      remains.meeting->Clear();
      remains.members.clear();
      QZLOG("Meeting Ended:" << msg->m_strMeetingId);
    }
  }
  if (msg->m_nEndFlag == 1) QuitApp();
}
