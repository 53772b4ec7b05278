// The hub's answer-card entry points, forwarded to the answer cards
// (app/answercards.h), and the frame queue the hub's board texts share.
#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"
#include "common/qztmmsg.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"

void CQZLocalServerDlg::HandleQuestionMsg(const std::shared_ptr<CMeetingInfo>& meeting, CQZTMPaperMsg& msg) {
  m_cards.HandleQuestionMsg(meeting, msg);
}

void CQZLocalServerDlg::HandleAnswerKey(const std::string& boardKey, int key) {
  m_cards.HandleAnswerKey(boardKey, key);
}

void CQZLocalServerDlg::QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                                    const std::string& second) {
  QueueBoardFrames(board, first, second, [this](std::uint32_t connId, const std::string& frame) {
    SendToBoard(connId, static_cast<int>(frame.size()), frame);
  });
}
