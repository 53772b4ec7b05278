// The hub's side of the meeting registry (net/meetingregistry.h): its calls under
// the hub mutex, the board-state reports to meetings, and freeing what leaves
// the registry.
//
// Lifetimes: everything that removes a meeting frees its questions and members
// on the UI thread (the sweep hands them over), so no UI handler ever sees a
// member go under its feet; socket threads only reach both under the hub mutex.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

namespace {
// Frees what left the registry. Hub mutex held.
void FreeRemains(tagMeetingRemains& remains) {
  for (const auto& meeting : remains.meetings)
    if (meeting) meeting->Clear();
  for (auto& member : remains.members)
    if (member) member->Reset();
  remains.members.clear();
  remains.meetings.clear();
}
}  // namespace

// ---- Look-ups ------------------------------------------------------------------

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::FindMeetingLocked(const std::string& meetingId) const {
  return m_meetings.Find(meetingId);
}

tagUserBoardInfo* CQZLocalServerDlg::FindMemberByBoardLocked(const std::string& boardKey) const {
  return m_meetings.FindMember(boardKey);
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::FindMeeting(const std::string& meetingId) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.Find(meetingId);
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::PeekCurrentMeeting() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.Current();
}

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::GetCurrentMeeting() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.CurrentOrFirst();
}

std::vector<std::shared_ptr<CMeetingInfo>> CQZLocalServerDlg::GetMeetings() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.Meetings();
}

tagUserBoardInfo* CQZLocalServerDlg::FindMemberByBoard(const std::string& boardKey) {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.FindMember(boardKey);
}

std::size_t CQZLocalServerDlg::GetMemberCount() {
  std::lock_guard<std::mutex> lock(m_hubMutex);
  return m_meetings.MemberCount();
}

// ---- Opening meetings and entering members ------------------------------------------

std::shared_ptr<CMeetingInfo> CQZLocalServerDlg::AddMeetingLocked(const std::string& meetingId,
                                                                  const std::string& keyText,
                                                                  std::uint64_t firstTime,
                                                                  std::uint64_t secondTime) {
  return m_meetings.Add(meetingId, keyText, firstTime, secondTime);
}

std::unique_ptr<tagUserBoardInfo> CQZLocalServerDlg::NewMember(const tagUserBoardInfo& source) {
  return CMeetingRegistry::NewMember(source);
}

void CQZLocalServerDlg::SetCurrentMeetingLocked(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value) {
  m_meetings.SetCurrent(meeting, value);
}

void CQZLocalServerDlg::AddMeetingMembersLocked(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value,
                                                const std::vector<tagUserBoardInfo>& announced) {
  m_meetings.AddMembers(meeting, value, announced);
}

// ---- Board-state reports ------------------------------------------------------------

void CQZLocalServerDlg::ReportBoardState(const std::shared_ptr<tagQZBoardInfo>& board, bool online) {
  if (!board) return;
  std::shared_ptr<CMeetingInfo> target;
  std::vector<tagUserBoardInfo> report;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    tagUserBoardInfo* member = nullptr;
    target = m_meetings.MemberForBoard(*board, online, member);
    if (!target || !member) return;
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
    for (std::uint32_t id : meeting->m_vecMeetingClients)
      if (id != 0) clients.push_back(id);
    for (std::uint32_t id : meeting->m_vecDataClients)
      if (id != 0) clients.push_back(id);
  }
  for (std::uint32_t id : clients) m_workServer.DisconnectClient(id);
}

// A sweep running meanwhile is no concern: it takes what it drops out of the
// registry under the hub mutex, so each meeting and member is freed once.
void CQZLocalServerDlg::ClearMeetings() {
  tagMeetingRemains remains;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    remains = m_meetings.TakeAll();
  }
  for (std::uint32_t id : remains.clients) m_workServer.DisconnectClient(id);
  std::lock_guard<std::mutex> lock(m_hubMutex);
  FreeRemains(remains);
}

bool CQZLocalServerDlg::SweepMeetings() {
  bool result = false;
  tagMeetingRemains removed;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    removed = m_meetings.Sweep(result);
  }
  for (std::uint32_t id : removed.clients) m_workServer.DisconnectClient(id);
  if (!removed.meetings.empty()) {
    // Freed on the UI thread, where handlers may still hold these members. After
    // quit the task is refused and freed here: no handler runs any more then.
    auto remains = std::make_shared<tagMeetingRemains>(std::move(removed));
    m_loop.PostTask([this, remains] {
      std::lock_guard<std::mutex> lock(m_hubMutex);
      for (const auto& meeting : remains->meetings) meeting->Clear();
      remains->members.clear();
      remains->meetings.clear();
    });
  }
  return result;
}

void CQZLocalServerDlg::HandleUnitMeeting(std::uint32_t connId, const CJWUnitMeetingMsg* msg) {
  if (!msg) return;
  auto client = m_workServer.FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) return;
  tagMeetingRemains remains;
  {
    std::lock_guard<std::mutex> lock(m_hubMutex);
    remains = m_meetings.Take(msg->m_strMeetingId);
  }
  if (!remains.meetings.empty()) {
    // Closes the requester too when it works in the meeting.
    DisconnectMeetingClients(remains.meetings.front());
    std::lock_guard<std::mutex> lock(m_hubMutex);
    for (const auto& meeting : remains.meetings) meeting->Clear();
    remains.members.clear();
    remains.meetings.clear();
    QZLOG("Meeting Ended:" << msg->m_strMeetingId);
  }
  if (msg->m_nEndFlag == 1) QuitApp();
}
