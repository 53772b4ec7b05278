#include "app/qzlocalserverdlg.h"

// First-level handlers of the posted events; each owns what it is given.

void CQZLocalServerDlg::OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) {
  // Routing by message type comes with the work server and the meetings; the
  // message is freed the same way whatever its type.
  FreeMsgEvent(std::move(event));
}

void CQZLocalServerDlg::OnRemoteLinkEvent(std::uint32_t connId, bool connected) {
  (void)connId;
  (void)connected;
}

void CQZLocalServerDlg::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  FreeMsgEvent(std::move(event));
}
