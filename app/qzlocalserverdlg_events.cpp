#include "app/qzlocalserverdlg.h"

// First-level handlers of the posted events; each owns what it is given.

void CQZLocalServerDlg::OnRemoteLinkEvent(std::uint32_t connId, bool connected) {
  (void)connId;
  (void)connected;
}

void CQZLocalServerDlg::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  FreeMsgEvent(std::move(event));
}
