// The hub's board texts: text frames, the blank frames and the question
// prompt, answer state and result frames with the judging of answers.
#include "app/qzlocalserverdlg.h"
#include "app/textframe.h"
#include "common/useranswerinfo.h"
#include "net/qzboardinfo.h"

std::string CQZLocalServerDlg::BuildTextFrame(const CJWPushMsg& msg) { return textframe::BuildTextFrame(msg); }

void CQZLocalServerDlg::BuildBlankFrames() { m_boardSender.BuildBlankFrames(); }

void CQZLocalServerDlg::SendBlankFrames(const std::shared_ptr<tagQZBoardInfo>& board, bool middle, bool bottom) {
  if (!board) return;
  const std::uint32_t connId = board->m_dwConnID.load();
  if (middle) m_boardSender.QueueFrame(connId, m_boardSender.BlankFrame(0));
  if (bottom) m_boardSender.QueueFrame(connId, m_boardSender.BlankFrame(1));
}

void CQZLocalServerDlg::ShowQuestionPrompt(const CTMBasicInfo* question, int total, std::string& body,
                                           std::string& header) {
  textframe::BuildQuestionPrompt(question, total, body, header);
}

void CQZLocalServerDlg::ShowAnswerState(const CTMBasicInfo* question, const tagUserAnswerInfo* answer, bool ended,
                                        int total, std::string& body, std::string& header) {
  if (answer == nullptr) return;
  textframe::BuildAnswerState(question, answer->m_strAnswer, answer->m_strRightAnswer, answer->m_nResult, ended,
                              total, body, header);
}

void CQZLocalServerDlg::ShowQuestionResult(const CTMBasicInfo* question, tagUserAnswerInfo* answer, int total,
                                           bool show, std::string& body, std::string& header) {
  if (answer == nullptr) return;
  textframe::JudgeQuestionResult(question, answer->m_strAnswer, answer->m_strRightAnswer, answer->m_nResult, total,
                                 show, body, header);
}
