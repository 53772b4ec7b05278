// The hub's queued road to the boards: the send ring's frames, sent by the
// send thread through the board server.
#include <utility>

#include "app/qzlocalserverdlg.h"
#include "common/helpers.h"
#include "common/log.h"
#include "net/qzboardinfo.h"

// ---- Queued road --------------------------------------------------------------

void CQZLocalServerDlg::SendToBoard(std::uint32_t connId, int /*length*/, const std::string& frame) {
  // The ring keeps the caller's length, which nothing reads; the frame's own
  // length is kept instead.
  m_boardSender.QueueFrame(connId, frame);
}

void CQZLocalServerDlg::SendQueuedFrame(const tagSendItem* item) {
  if (item == nullptr) return;
  m_wfServer.SendCmd(item->m_dwConnID, item->m_strFrame);
}
