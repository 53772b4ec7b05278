// The hub's board keys: routing (answer keys go to the answer cards, keys in
// input mode 1 or more to the mode keys) and the soft keys. Everything here runs
// on the UI thread; members are read through the registry, under its lock.
#include "app/qzlocalserverdlg.h"
#include "common/jwmsg.h"

// ---- Routing -------------------------------------------------------------------

void CQZLocalServerDlg::RouteBoardKey(const std::string& boardId, int hardKey, int softKey) {
  int inputMode = 0;
  if (!m_meetings.ReadMember(boardId, [&inputMode](const tagUserBoardInfo& m) { inputMode = m.m_nInputMode; })) {
    return;
  }
  if (hardKey >= 1) {
    if (inputMode >= 1) {
      HandleModeKey(boardId, hardKey);
    } else {
      HandleAnswerKey(boardId, hardKey);
    }
  } else if (softKey >= 1) {
    HandleFeedbackKey(boardId, softKey);
  }
}

// ---- Soft keys, and the Wi-Fi naming dialogue forwarded to the mode keys -----------

void CQZLocalServerDlg::HandleFeedbackKey(const std::string& boardKey, int softKey) {
  // Soft keys carry no meaning for the hub.
  (void)boardKey;
  (void)softKey;
}

void CQZLocalServerDlg::HandleModeKey(const std::string& boardKey, int key) {
  m_modeKeys.HandleModeKey(boardKey, key);
}

void CQZLocalServerDlg::EnterWifiSetup(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey) {
  m_modeKeys.EnterWifiSetup(board, boardKey);
}

void CQZLocalServerDlg::ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board,
                                               const std::string& boardKey, int number, const std::string& text) {
  m_modeKeys.ShowRecognizedWifiName(board, boardKey, number, text);
}

void CQZLocalServerDlg::ShowSubjectChoice(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey) {
  m_modeKeys.ShowSubjectChoice(board, boardKey);
}
