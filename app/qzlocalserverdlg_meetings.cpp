// The hub's side of the meeting registry (net/meetingregistry.h): look-ups,
// opening meetings and entering members forwarded to it, the board-state
// reports to meetings, and freeing what leaves the registry.
//
// Lifetimes: everything that removes a meeting frees its questions and members
// on the UI thread (the sweep hands them over), so no UI handler ever sees a
// member go under its feet. The registry takes its own lock in every call the
// hub makes.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

// ---- Look-ups ------------------------------------------------------------------

std::string CQZLocalServerDlg::CurrentMeetingId() { return m_meetings.CurrentId(); }

std::string CQZLocalServerDlg::CurrentOrFirstMeetingId() { return m_meetings.CurrentOrFirstId(); }

std::vector<std::string> CQZLocalServerDlg::MeetingIds() { return m_meetings.MeetingIds(); }

std::size_t CQZLocalServerDlg::GetMemberCount() { return m_meetings.GetMemberCount(); }

// ---- Opening meetings and entering members ------------------------------------------

bool CQZLocalServerDlg::AddMeeting(const std::string& meetingId, const std::string& keyText, std::uint64_t firstTime,
                                   std::uint64_t secondTime) {
  return m_meetings.AddMeeting(meetingId, keyText, firstTime, secondTime);
}

std::unique_ptr<tagUserBoardInfo> CQZLocalServerDlg::NewMember(const tagUserBoardInfo& source) {
  return CMeetingRegistry::NewMember(source);
}

void CQZLocalServerDlg::SetCurrentMeeting(const std::string& meetingId, std::uint32_t value) {
  m_meetings.MakeCurrent(meetingId, value);
}

void CQZLocalServerDlg::AddMeetingMembers(const std::string& meetingId, std::uint32_t value,
                                          const std::vector<tagUserBoardInfo>& announced) {
  m_meetings.EnterMembers(meetingId, value, announced);
}

// ---- Board-state reports ------------------------------------------------------------

void CQZLocalServerDlg::ReportBoardState(const std::shared_ptr<tagQZBoardInfo>& board, bool online) {
  if (!board) return;
  std::vector<tagUserBoardInfo> report;
  const std::string target = m_meetings.ReportBoard(*board, online, report);
  if (target.empty()) return;
  if (online) {
    m_workServer.SendInitMembers(target, report);
  } else {
    m_workServer.SendMembersState(target, report);
  }
}

// ---- Removing meetings ------------------------------------------------------------------

// A sweep running meanwhile is no concern: it takes what it drops out of the
// registry under the registry's lock, so each meeting and member is freed once.
void CQZLocalServerDlg::ClearMeetings() {
  tagMeetingRemains remains = m_meetings.TakeAllMeetings();
  for (std::uint32_t id : remains.clients) m_workServer.DisconnectClient(id);
  m_meetings.Release(remains);
}

bool CQZLocalServerDlg::SweepMeetings() {
  bool result = false;
  tagMeetingRemains removed = m_meetings.SweepMeetings(result);
  for (std::uint32_t id : removed.clients) m_workServer.DisconnectClient(id);
  if (!removed.meetings.empty()) {
    // Freed on the UI thread, where handlers may still hold these members. After
    // quit the task is refused and freed here: no handler runs any more then.
    auto remains = std::make_shared<tagMeetingRemains>(std::move(removed));
    m_loop.PostTask([this, remains] { m_meetings.Release(*remains); });
  }
  return result;
}

void CQZLocalServerDlg::HandleUnitMeeting(std::uint32_t connId, const CJWUnitMeetingMsg* msg) {
  if (!msg) return;
  auto client = m_workServer.FindClient(connId);
  if (!client || client->m_nKind.load() != kWKMeetingClient) return;
  tagMeetingRemains remains = m_meetings.TakeMeeting(msg->m_strMeetingId);
  if (!remains.meetings.empty()) {
    // Closes the requester too when it works in the meeting: meeting clients
    // first, then data clients.
    for (std::uint32_t id : remains.clients) m_workServer.DisconnectClient(id);
    m_meetings.Release(remains);
    QZLOG("Meeting Ended:" << msg->m_strMeetingId);
  }
  if (msg->m_nEndFlag == 1) QuitApp();
}
