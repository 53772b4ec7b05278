// The test question dialog's view of the running server.
#pragma once

#include "dialogs/classtestlogic.h"

class CMeetingRegistry;
class ILocalCards;
class IRecognitionRequests;

// Reads the meeting registry's boards, meetings and members into copies and
// hands cards to the answer cards. Owns none of them; each outlives it. UI
// thread only, like the handlers it calls.
class CHubClassTestHost final : public IClassTestHost {
 public:
  CHubClassTestHost(CMeetingRegistry& meetings, ILocalCards& cards, const IRecognitionRequests& recg)
      : meetings_(meetings), cards_(cards), recg_(recg) {}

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
  CMeetingRegistry& meetings_;
  ILocalCards& cards_;
  const IRecognitionRequests& recg_;
};
