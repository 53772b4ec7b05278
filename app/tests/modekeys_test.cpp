#include "app/modekeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/answerkeys.h"
#include "app/boardoutput.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/serverconfig.h"
#include "net/boardregistry.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "tools/manualexecutor.h"

namespace {

// A member on board W1 in a meeting, with a fake board output and executor:
// frames, commands and timer tasks are recorded; the test runs the timers.
class ModeKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_board = m_meetings.BoardOnline(5, "W1", 3, false);
    ASSERT_TRUE(m_meetings.AddMeeting("M1", "lesson", 0, 0));
    m_meetings.EnterMembers("M1", 1, {tagUserBoardInfo("M1", "u", "W1")});
  }
  int InputMode() { return m_meetings.CopyMember("W1").value().m_nInputMode; }
  void RunTimers() { m_ui.RunDue(); }

  CMeetingRegistry m_meetings{CServerSettings{}, [] { return std::int64_t{0}; }};
  std::shared_ptr<tagQZBoardInfo> m_board;
  std::vector<std::uint32_t> m_queuedTo;
  int m_blanks = 0;
  std::vector<std::string> m_cmds;
  CManualExecutor m_ui;
  // The keys' board output: frames, blank frames and commands are recorded.
  class RecordingOutput final : public IBoardOutput {
   public:
    explicit RecordingOutput(ModeKeysTest& test) : m_test(test) {}
    void QueueFrame(std::uint32_t connId, const std::string&) override { m_test.m_queuedTo.push_back(connId); }
    void QueueBlankFrames(std::uint32_t) override { ++m_test.m_blanks; }
    void SendCmd(std::uint32_t, const std::string& cmd) override { m_test.m_cmds.push_back(cmd); }

   private:
    ModeKeysTest& m_test;
  };
  RecordingOutput m_out{*this};
  CModeKeys m_keys{m_meetings, m_ui, m_out, [](int number) {
                     tagClassPreset preset;
                     if (number == 1) {
                       preset = {L"room1", L"pw", L"10.1.2.3", 9000};
                     }
                     return preset;
                   }};
};

// A recognised classroom name and the confirm key: the board's texts are
// blanked, the network frame goes out at once and the switch to Wi-Fi after the
// board's moment, only to the connection that got the frame and only while it
// is online; an unset preset sends nothing.
TEST_F(ModeKeysTest, ConfirmingANameSendsItsNetworkThenTheStartModeToTheSameConnection) {
  struct Case {
    const char* what;
    const char* name;
    std::uint32_t connAtTimer;  // the board's connection when the timer runs
    bool networkFrame;
    bool startMode;
  };
  const Case cases[] = {
      {"the board stays", "教室1", 5, true, true},
      {"the board reconnected meanwhile", "教室1", 6, true, false},
      {"an unset preset", "教室2", 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_cmds.clear();
    m_ui.Drop();
    m_blanks = 0;
    m_board->m_dwConnID.store(5);
    m_keys.ShowRecognizedWifiName(m_board, "W1", 1, Utf8ToAnsi(c.name));
    EXPECT_EQ(InputMode(), 2);
    m_keys.HandleModeKey("W1", 7);
    EXPECT_EQ(InputMode(), 0);
    EXPECT_EQ(m_blanks, 1);
    ASSERT_EQ(m_cmds.size(), c.networkFrame ? 1u : 0u);
    if (c.networkFrame) {
      EXPECT_EQ(m_cmds[0].substr(0, 6), "FEFE30");
    }
    m_board->m_dwConnID.store(c.connAtTimer);
    RunTimers();
    const bool started = !m_cmds.empty() && m_cmds.back() == answerkeys::kWifiStartModeFrame;
    EXPECT_EQ(started, c.startMode);
  }
}

TEST_F(ModeKeysTest, KeysWithoutAMemberOrBoardChangeNothing) {
  m_keys.EnterWifiSetup(nullptr, "W1");
  m_keys.ShowSubjectChoice(m_board, "NOBODY");
  m_keys.HandleModeKey("NOBODY", 7);
  EXPECT_EQ(InputMode(), 0);
  EXPECT_TRUE(m_queuedTo.empty());
  m_keys.EnterWifiSetup(m_board, "W1");
  EXPECT_EQ(InputMode(), 1);
  EXPECT_EQ(m_queuedTo, (std::vector<std::uint32_t>{5, 5}));
}

}  // namespace
