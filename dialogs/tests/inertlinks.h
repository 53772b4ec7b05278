// Components for the operator dialogs where a test opens a dialog that never
// reaches them: an empty meeting registry, no send tests and outputs that send
// nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/boardoutput.h"
#include "app/boardswitches.h"
#include "app/localcards.h"
#include "app/recognitionrequests.h"
#include "common/jwmsg.h"
#include "dialogs/desktopdialogs.h"
#include "net/meetingregistry.h"
#include "net/sendtesttable.h"

class CInertLinks final : public IBoardOutput,
                          public IBoardSwitches,
                          public IBoardCommands,
                          public ILocalCards,
                          public IRecognitionRequests {
 public:
  tagDesktopLinks Links() { return {m_meetings, *this, *this, *this, m_sendTests, *this, *this}; }

  void QueueFrame(std::uint32_t, const std::string&) override {}
  void QueueBlankFrames(std::uint32_t) override {}
  void SendCmd(std::uint32_t, const std::string&) override {}
  void RunSendTest(int, int) override {}
  void StartSendTest(std::vector<std::shared_ptr<tagQZBoardInfo>>, int, int) override {}
  void StopSendTest() override {}
  void SetMouse(bool, bool, int, int) override {}
  void SetHeartbeat(bool, bool) override {}
  void SetFilter(bool) override {}
  void SetDataLog(bool) override {}
  int MouseX() override { return 0; }
  int MouseY() override { return 0; }
  void SendCmd(const std::shared_ptr<tagQZBoardInfo>&, const std::string&) override {}
  void QueryStrength(const std::shared_ptr<tagQZBoardInfo>&) override {}
  void SendLocalCard(CQZTMPaperMsg&) override {}
  bool SubmitStrokes(const std::shared_ptr<tagQZBoardInfo>&, const std::string&, const std::string&) override {
    return false;
  }
  const std::string& RecgLanguage() const override { return m_strEmpty; }
  const std::string& RecgParam() const override { return m_strEmpty; }

 private:
  CMeetingRegistry m_meetings{CServerSettings(), [] { return std::int64_t{0}; }};
  CSendTestTable m_sendTests;
  const std::string m_strEmpty;
};
