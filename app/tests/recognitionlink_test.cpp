#include "app/recognitionlink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/serverconfig.h"
#include "tools/manualexecutor.h"
#include "tools/pollwait.h"
#include "tools/recgstub.h"

namespace {

class CountingSink : public IEventSink {
 public:
  void Post(HubEvent ev) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts[ev.code];
  }
  int Count(int code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts[code];
  }

 private:
  std::mutex m_mutex;
  std::map<int, int> m_counts;
};

class RecognitionLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_out);
    ASSERT_TRUE(m_stub.Start(0));
    m_link.SetReconnectPeriods({CPeriodicWorker::Millis(1), CPeriodicWorker::Millis(20), CPeriodicWorker::Millis(20)});
  }
  void TearDown() override {
    m_link.StopReconnect();
    m_link.Stop();
    m_stub.Stop();
    std::error_code ec;
    std::filesystem::remove_all(m_out, ec);
  }

  const std::filesystem::path m_out =
      std::filesystem::temp_directory_path() / ("recglink_test_" + std::to_string(::getpid()));
  CRecgStub m_stub{m_out.string()};
  CountingSink m_sink;
  CManualExecutor m_ui;  // the test's thread is the link's UI thread
  CRecognitionLink m_link{m_sink, m_ui};
};

// The reconnect thread connects to the address it was started with, without
// Start: the link stays off, so the hub's handlers drop what it posts.
TEST_F(RecognitionLinkTest, TheReconnectThreadConnectsToTheAddressItWasGiven) {
  m_link.StartReconnect(L"127.0.0.1", m_stub.Port());
  EXPECT_TRUE(m_link.IsReconnectRunning());
  ASSERT_TRUE(m_stub.WaitForAccepted(1, qztest::kPollDeadline));
  ASSERT_TRUE(qztest::PollUntil([&] { return m_sink.Count(kEvRemoteConnected) == 1; }));
  EXPECT_TRUE(m_link.Client().IsConnected());
  EXPECT_FALSE(m_link.IsOn());
  EXPECT_TRUE(m_link.CheckLink()) << "connected: no attempt needed";
  m_link.StopReconnect();
  EXPECT_FALSE(m_link.IsReconnectRunning());
}

// Open starts the client and the reconnect thread only while the settings
// switch the link on: bit 4 of State and an address.
TEST_F(RecognitionLinkTest, OpenStartsOnlyWhatTheSettingsSwitchOn) {
  struct Case {
    const char* what;
    const char* state;
    bool withAddress;
    bool opens;
  };
  const Case cases[] = {
      {"bit 4 with an address opens", "6", true, true},
      {"bit 4 alone opens", "4", true, true},
      {"without bit 4 nothing starts", "3", true, false},
      {"without an address nothing starts", "6", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path ini = m_out / "default.ini";
    {
      std::ofstream out(ini, std::ios::trunc);
      out << "[SysInfo]\nState=" << c.state << "\nRemoteIP=" << (c.withAddress ? "127.0.0.1" : "")
          << "\nRemotePort=" << m_stub.Port() << "\n";
    }
    CServerConfig config;
    config.SetIniPath(Utf8ToWide(ini.string()));
    config.ReadConfig();
    const int accepted = m_stub.Accepted();
    m_link.Open(config);
    EXPECT_EQ(m_link.IsOn(), c.opens);
    EXPECT_EQ(m_link.IsReconnectRunning(), c.opens);
    if (c.opens) {
      ASSERT_TRUE(m_stub.WaitForAccepted(accepted + 1, qztest::kPollDeadline));
      ASSERT_TRUE(qztest::PollUntil([&] { return m_link.Client().IsConnected(); }));
    }
    m_link.StopReconnect();
    m_link.Stop();
    if (!c.opens) {
      EXPECT_EQ(m_stub.Accepted(), accepted) << "nothing connected";
    }
  }
}

TEST_F(RecognitionLinkTest, StartSwitchesOnAndStopSwitchesOffAndCloses) {
  m_link.Start(L"127.0.0.1", m_stub.Port());
  EXPECT_TRUE(m_link.IsOn());
  ASSERT_TRUE(qztest::PollUntil([&] { return m_link.Client().IsConnected(); }));
  m_link.Stop();
  EXPECT_FALSE(m_link.IsOn());
  EXPECT_FALSE(m_link.Client().IsConnected());
  ASSERT_TRUE(m_stub.WaitForOpen(0, qztest::kPollDeadline));
}

TEST_F(RecognitionLinkTest, WithoutAPortTheStepAttemptsNothing) {
  m_link.StartReconnect(L"127.0.0.1", 0);
  m_link.StopReconnect();
  EXPECT_TRUE(m_link.CheckLink());
  EXPECT_FALSE(m_link.Client().IsConnecting());
  EXPECT_EQ(m_stub.Accepted(), 0);
}

}  // namespace
