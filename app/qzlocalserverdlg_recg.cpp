// The hub's recognition link: its start and stop steps, the key install, the
// link's events handed to the recognition flow and the flow's host.
#include "app/qzlocalserverdlg.h"
#include "common/globals.h"
#include "common/log.h"
#include "net/httpclient.h"
#include "net/meetingregistry.h"

// ---- Link ------------------------------------------------------------------------

void CQZLocalServerDlg::StartRemoteClient() { m_recgLink.Start(m_config.GetRemoteIP(), m_config.GetRemotePort()); }

// Replies and link events already queued for the UI thread are dropped too.
void CQZLocalServerDlg::StopRemoteClient() { m_recgLink.Stop(); }

void CQZLocalServerDlg::InstallRecognitionKeys() {
  // The HTTP recognition client owns the key pool and its lock; the keys
  // themselves are never logged.
  if (!SetRecognitionKeys(m_config.GetAppKeys(), m_config.GetHmacKeys())) {
    QZLOG("Warning==>RecognitionKeys: [KeyInfo] lists differ in length, pool left empty");
  } else if (g_nKeyCount.load() == 0) {
    QZLOG("Warning==>RecognitionKeys: [KeyInfo] holds no key pair");
  }
}

void CQZLocalServerDlg::OnRemoteLinkEvent(std::uint32_t connId, bool connected) {
  m_loop.AssertCurrent();
  m_recgFlow.OnLinkEvent(connId, connected);
}

void CQZLocalServerDlg::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  m_loop.AssertCurrent();
  m_recgFlow.OnRemoteMsg(std::move(event));
}

// ---- The flow's host ---------------------------------------------------------------

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::CRecgFlowHost::FindOnlineBoard(const std::string& boardId) {
  return m_hub.m_meetings.FindOnlineBoard(boardId);
}

bool CQZLocalServerDlg::CRecgFlowHost::HasMember(const std::string& boardKey) {
  return m_hub.m_meetings.HasMemberOf(boardKey);
}

void CQZLocalServerDlg::CRecgFlowHost::ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board,
                                                              const std::string& boardKey, int number,
                                                              const std::string& text) {
  m_hub.m_modeKeys.ShowRecognizedWifiName(board, boardKey, number, text);
}

void CQZLocalServerDlg::CRecgFlowHost::SendRecgResp(std::uint32_t connId, const std::string& boardId,
                                                    const std::string& text) {
  m_hub.m_workServer.SendRecgResp(connId, boardId, text);
}

void CQZLocalServerDlg::CRecgFlowHost::ApplyRecognizedAnswer(const std::shared_ptr<tagQZBoardInfo>& board,
                                                             const std::string& boardKey,
                                                             const std::string& questionId, const std::string& text) {
  m_hub.m_cards.ApplyRecognizedAnswer(board, boardKey, questionId, text);
}
