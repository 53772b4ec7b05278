// The test question dialog's view of the running hub.
#pragma once

#include "dialogs/classtestlogic.h"

class CQZLocalServerDlg;

// Reads the hub's registry, meetings and members into copies and hands cards to
// the hub's question flow. Does not own the hub, which outlives it. UI thread
// only, like the hub's handlers it calls.
class CHubClassTestHost final : public IClassTestHost {
 public:
  explicit CHubClassTestHost(CQZLocalServerDlg& hub) : hub_(hub) {}

  bool HasCurrentMeeting() override;
  std::optional<tagClassTestCard> CurrentCard() override;
  std::optional<tagClassTestCard> FindCard(const std::string& id) override;
  std::vector<std::string> MainQuestionIds() override;
  std::vector<tagClassTestBoard> Boards() override;
  std::optional<tagClassTestAnswer> FindAnswer(const std::string& boardId, const std::string& questionId) override;
  std::optional<tagClassTestAnswer> CurrentAnswer(const std::string& boardId) override;
  void SendCard(CQZTMPaperMsg& card) override;
  std::string RecgLanguage() override;
  std::string RecgParam() override;

 private:
  CQZLocalServerDlg& hub_;
};
