#include "app/qzlocalserverdlg.h"

// Steps of the start-up, the shut-down and the worker threads whose subsystems
// are not wired into the hub yet. Each moves to its concern's file, with its
// real body, when that subsystem joins; until then it does nothing, so the
// hub runs with those links off.

void CQZLocalServerDlg::InstallRecognitionKeys() {}

void CQZLocalServerDlg::StartWorkServer() {}
void CQZLocalServerDlg::StartRemoteClient() {}
void CQZLocalServerDlg::StopWorkServer() {}
void CQZLocalServerDlg::StopRemoteClient() {}
void CQZLocalServerDlg::ClearMeetings() {}

bool CQZLocalServerDlg::SweepMeetings() { return false; }
bool CQZLocalServerDlg::CheckRemoteLink() { return true; }
