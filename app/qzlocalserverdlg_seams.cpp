#include "app/qzlocalserverdlg.h"

// Steps of the start-up, the shut-down and the worker threads whose subsystems
// are not wired into the hub yet. Each moves to its concern's file, with its
// real body, when that subsystem joins; until then it does nothing, so the
// hub runs with those links off.

void CQZLocalServerDlg::InstallRecognitionKeys() {}

void CQZLocalServerDlg::StartRemoteClient() {}
void CQZLocalServerDlg::StopRemoteClient() {}

bool CQZLocalServerDlg::CheckRemoteLink() { return true; }

// The recognition request of a work client and the answer-card flow join with
// their tasks; until then the messages are only freed.
void CQZLocalServerDlg::HandleRecgReq(std::uint32_t connId, const CJWRecgReqMsg& msg) {
  (void)connId;
  (void)msg;
}
void CQZLocalServerDlg::HandleQuestionMsg(const std::shared_ptr<CMeetingInfo>& meeting, CQZTMPaperMsg& msg) {
  (void)meeting;
  (void)msg;
}
