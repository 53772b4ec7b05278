#include "app/qzlocalserverdlg.h"

// First-level handlers of the posted events; each owns what it is given.

void CQZLocalServerDlg::OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) {
  // Greeting (online only) and the report to meetings come with the board
  // registry.
  (void)board;
  (void)online;
}

void CQZLocalServerDlg::OnBoardKeyEvent(std::unique_ptr<PenEvent> event) {
  // Key events other than status 6 carry no action.
  if (event->m_nStatus != 6) return;
  // Routing to the member's mode, answer and feedback keys comes with the
  // meetings.
}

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
