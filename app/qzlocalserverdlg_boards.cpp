// The hub's board link: the board server's start and stop and its data log.
// The records live in the meeting registry, which the board server reports to
// and which posts what changed; the event routes take it from there.
#include "app/qzlocalserverdlg.h"

bool CQZLocalServerDlg::StartBoardServer() { return m_wfServer.Start(m_config.GetLocalWFPort()); }

void CQZLocalServerDlg::ApplyDataLogFlag() { m_wfServer.SetDataLog(m_config.GetDataLog()); }

void CQZLocalServerDlg::StopBoardServer() { m_wfServer.Stop(); }
