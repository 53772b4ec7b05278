// The hub's recognition names: the link's start and stop steps and the key
// install, and forwards to the recognition flow (app/recognitionflow.h).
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

// ---- Forwards to the recognition flow ----------------------------------------------

void CQZLocalServerDlg::OnRemoteInitReply(std::uint32_t connId, const std::string& uuid) {
  m_recgFlow.OnRemoteInitReply(connId, uuid);
}

void CQZLocalServerDlg::ProcessRemoteRecgReply(std::uint32_t connId, const tagRecgReply& reply) {
  m_recgFlow.ProcessRemoteRecgReply(connId, reply);
}

void CQZLocalServerDlg::ApplyRecgResult(const std::string& boardId, const std::string& task,
                                        const std::string& content) {
  m_recgFlow.ApplyRecgResult(boardId, task, content);
}

bool CQZLocalServerDlg::SubmitStrokesForRecg(const std::shared_ptr<tagQZBoardInfo>& board,
                                             const std::string& language, const std::string& subject,
                                             const std::string& task) {
  return m_recgFlow.SubmitStrokesForRecg(board, language, subject, task);
}

void CQZLocalServerDlg::HandleRecgReq(std::uint32_t connId, const CJWRecgReqMsg& msg) {
  m_recgFlow.HandleRecgReq(connId, msg);
}

bool CQZLocalServerDlg::BuildBatchRecgRequest(const std::shared_ptr<tagQZBoardInfo>& board, int subject,
                                              const std::string& extend) {
  return m_recgFlow.BuildBatchRecgRequest(board, subject, extend);
}

bool CQZLocalServerDlg::SubmitBatchRecgRequest(std::unique_ptr<tagQZRemoteRecgRequestProcStruct> request) {
  return m_recgFlow.SubmitBatchRecgRequest(std::move(request));
}

void CQZLocalServerDlg::ApplyBatchRecgResults(std::uint32_t connId, const tagRecgBatchResults& results) {
  m_recgFlow.ApplyBatchRecgResults(connId, results);
}

void CQZLocalServerDlg::UpdateBatchRecgState(std::uint32_t connId, const std::string& uuid, int state) {
  m_recgFlow.UpdateBatchRecgState(connId, uuid, state);
}

void CQZLocalServerDlg::BatchRecgResultCallback(int index, const std::string& userId, const std::string& task,
                                                const std::string& content) {
  m_recgFlow.BatchRecgResultCallback(index, userId, task, content);
}

const tagQZRemoteRecgRequestProcStruct* CQZLocalServerDlg::FindBatchRecgRequest(const std::string& uuid) const {
  return m_recgFlow.FindBatchRecgRequest(uuid);
}

// ---- The flow's host ---------------------------------------------------------------

std::shared_ptr<tagQZBoardInfo> CQZLocalServerDlg::CRecgFlowHost::FindOnlineBoard(const std::string& boardId) {
  return m_hub.FindOnlineBoard(boardId);
}

bool CQZLocalServerDlg::CRecgFlowHost::HasMember(const std::string& boardKey) {
  return m_hub.m_meetings.HasMemberOf(boardKey);
}

void CQZLocalServerDlg::CRecgFlowHost::ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board,
                                                              const std::string& boardKey, int number,
                                                              const std::string& text) {
  m_hub.ShowRecognizedWifiName(board, boardKey, number, text);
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
