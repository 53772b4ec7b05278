// The hub's work link: the work server's start and stop. Work-client messages
// reach their components through the event routes.
#include "app/qzlocalserverdlg.h"

void CQZLocalServerDlg::StartWorkServer() { m_workServer.Start(m_config.GetCenterPort()); }

void CQZLocalServerDlg::StopWorkServer() { m_workServer.Stop(); }
