#include "app/qzlocalserverdlg.h"

// Steps of the start-up, the shut-down and the worker threads whose subsystems
// are not wired into the hub yet. Each moves to its concern's file, with its
// real body, when that subsystem joins; until then it does nothing, so the
// hub runs with those links off.

void CQZLocalServerDlg::InstallRecognitionKeys() {}

void CQZLocalServerDlg::StartRemoteClient() {}
void CQZLocalServerDlg::StopRemoteClient() {}

bool CQZLocalServerDlg::CheckRemoteLink() { return true; }

// The recognition request of a work client joins with its task; until then
// the message is only freed.
void CQZLocalServerDlg::HandleRecgReq(std::uint32_t connId, const CJWRecgReqMsg& msg) {
  (void)connId;
  (void)msg;
}
// The fill-in answer's point file and request join with the recognition
// exchange; until then nothing is sent and the board stays waiting until the
// student presses the cross.
bool CQZLocalServerDlg::SubmitStrokesForRecg(const std::shared_ptr<tagQZBoardInfo>& board,
                                             const std::string& language, const std::string& subject,
                                             const std::string& task) {
  (void)board;
  (void)language;
  (void)subject;
  (void)task;
  return false;
}
