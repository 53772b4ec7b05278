#include "common/serverconfig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

class ServerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("qzcfg_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    m_path = (m_dir / "default.ini").string();
  }
  void TearDown() override { fs::remove_all(m_dir); }
  // A fresh configuration read from the given file content.
  std::unique_ptr<CServerConfig> Read(const std::string& ini) {
    std::ofstream(m_path, std::ios::binary) << ini;
    auto config = std::make_unique<CServerConfig>();
    config->SetIniPath(Utf8ToWide(m_path));
    config->ReadConfig();
    return config;
  }
  fs::path m_dir;
  std::string m_path;
};

TEST_F(ServerConfigTest, DefaultsAndPublication) {
  const std::uint32_t tickBefore = GetTickCount();
  const std::int64_t timeBefore = EpochMillis();
  {
    CServerConfig config;
    EXPECT_EQ(g_pServerConfig, &config);
    EXPECT_EQ(config.GetMouseCmd(), "FEFE1000030000010f0a");
    EXPECT_EQ(config.GetFilterCmd(), "FEFE1300070000010B9A08340519");
    EXPECT_EQ(config.GetSpareCmd(), "fdfdf401000000");
    EXPECT_EQ(config.GetHeartbeatCmd(), "FEFE0B00030000010A03");
    EXPECT_EQ(config.GetCmd0EReply(), "FEFE0F00000000");
    EXPECT_EQ(config.GetStrengthCmd(), "FEFE1D00000000");
    EXPECT_EQ(config.GetBoardXRange(), 50800);
    EXPECT_EQ(config.GetBoardYRange(), 30480);
    EXPECT_EQ(config.GetPressureRange(), 8192);
    EXPECT_EQ(config.GetMouseX(), 36);
    EXPECT_EQ(config.GetMouseY(), 30);
    EXPECT_TRUE(config.IsGreetingCmdOn());
    EXPECT_TRUE(config.IsHeartbeatOn());
    EXPECT_FALSE(config.IsLowPassOn());
    EXPECT_FALSE(config.GetDataLog());
    EXPECT_TRUE(config.IsReply0EOn());
    EXPECT_EQ(config.GetStrokeIndexScale(), 1000000);
    EXPECT_EQ(config.GetBatchTimeout(), 300);
    EXPECT_LE(static_cast<std::uint32_t>(config.GetStartTick() - tickBefore),
              static_cast<std::uint32_t>(GetTickCount() - tickBefore));
    EXPECT_GE(config.GetStartTime(), timeBefore);
  }
  EXPECT_EQ(g_pServerConfig, nullptr);
}

TEST_F(ServerConfigTest, MissingFileGivesDefaultsAndCanBeCreatedEmpty) {
  const std::wstring path = Utf8ToWide(m_path);
  ASSERT_FALSE(CIniFile::FileExists(path));
  EXPECT_TRUE(CServerConfig::CreateEmptyFile(path));
  EXPECT_TRUE(CIniFile::FileExists(path));
  EXPECT_EQ(fs::file_size(m_path), 0u);
  EXPECT_FALSE(CServerConfig::CreateEmptyFile(Utf8ToWide((m_dir / "no" / "x.ini").string())));
  CServerConfig config;
  config.SetIniPath(path);
  config.ReadConfig();
  EXPECT_EQ(config.GetLocalWFPort(), 0);
  EXPECT_EQ(config.GetCenterPort(), 0);
  EXPECT_EQ(config.GetState(), 0);
  EXPECT_EQ(config.GetWorkPath(), L"");
  EXPECT_EQ(config.GetInputPath(), L"");
  EXPECT_FALSE(config.IsGreetingCmdOn());
  EXPECT_TRUE(config.GetAppKeys().empty());
  EXPECT_EQ(config.GetRecognitionSign(), "");
  EXPECT_EQ(config.GetClassPreset(1).strSSID, L"");
  EXPECT_EQ(config.GetHttpHost(), "");
  EXPECT_EQ(config.GetBatchTimeout(), 300);
}

TEST_F(ServerConfigTest, SysInfoKeys) {
  auto config = Read(
      "[SysInfo]\n"
      "WorkPath=  /srv/qz/  \n"
      "LocalWFPort=8899\n"
      "CenterPort=8900\n"
      "RemoteIP= 127.0.0.1 \n"
      "RemotePort=9100\n"
      "State=14\n"
      "Param=\" \xE4\xB8\xAD \"\n");
  EXPECT_EQ(config->GetWorkPath(), L"/srv/qz/");
  EXPECT_EQ(config->GetLocalWFPort(), 8899);
  EXPECT_EQ(config->GetCenterPort(), 8900);
  EXPECT_EQ(config->GetRemoteIP(), L"127.0.0.1");
  EXPECT_EQ(config->GetRemotePort(), 9100);
  EXPECT_EQ(config->GetParam(), " \xD6\xD0 ");  // GBK, not trimmed
  EXPECT_TRUE(config->IsWorkServerOn());
  EXPECT_TRUE(config->IsRemoteUserOn());
  EXPECT_TRUE(config->IsGreetingCmdOn());
}

TEST_F(ServerConfigTest, StateBits) {
  struct Case {
    const char* ini;
    bool workServer, remoteUser, greeting;
  } cases[] = {
      {"[SysInfo]\nState=4\n", false, false, false},                   // no RemoteIP
      {"[SysInfo]\nState=12\nRemoteIP=10.0.0.9\n", false, true, true},
      {"[SysInfo]\nState=1\nRemoteIP=10.0.0.9\n", false, false, false},
      {"[SysInfo]\nState=2\n", true, false, false},
      {"[SysInfo]\nState=6\nRemoteIP=   \n", true, false, false},       // blanks only
  };
  for (const auto& c : cases) {
    auto config = Read(c.ini);
    EXPECT_EQ(config->IsWorkServerOn(), c.workServer) << c.ini;
    EXPECT_EQ(config->IsRemoteUserOn(), c.remoteUser) << c.ini;
    EXPECT_EQ(config->IsGreetingCmdOn(), c.greeting) << c.ini;
  }
}

TEST_F(ServerConfigTest, InputPathEndsInOneSeparator) {
  struct Case {
    const char* value;
    const wchar_t* expected;
  } cases[] = {
      {"/srv/in\\\\", L"/srv/in/"},
      {"/srv/in/", L"/srv/in/"},
      {"/srv/in//", L"/srv/in/"},
      {"/srv/in", L"/srv/in/"},
      {"/srv/in\\/", L"/srv/in\\/"},  // backslashes go first, so this one stays
      {"   ", L""},                     // the start-up puts the default folder here
      {"\\", L"/"},
      {"/", L"/"},
  };
  for (const auto& c : cases) {
    auto config = Read(std::string("[SysInfo]\nInputPath=") + c.value + "\n");
    EXPECT_EQ(config->GetInputPath(), c.expected) << c.value;
  }
}

TEST_F(ServerConfigTest, KeyInfoItems) {
  auto config = Read(
      "[KeyInfo]\n"
      "Count=7\n"
      "Item_0=abc|def|ghi\n"
      "Item_1=|abc\n"
      "Item_2=abc|\n"
      "Item_3=abc\n"
      "Item_4=  k4 | h4  \n"
      "Item_04=zero-padded|never\n"
      "ITEM_5=\xE4\xB8\xAD|h5\n"
      "Item_5=second|ignored\n"
      "Item_6=\n"
      "Item_7=beyond|count\n");
  EXPECT_EQ(config->GetAppKeys(), (std::vector<std::string>{"abc", "k4 ", "\xD6\xD0"}));
  EXPECT_EQ(config->GetHmacKeys(), (std::vector<std::string>{"def|ghi", " h4", "h5"}));
  config->ReadConfig();  // reading again refills, never doubles the lists
  EXPECT_EQ(config->GetAppKeys().size(), 3u);
  EXPECT_EQ(config->GetHmacKeys().size(), 3u);
}

TEST_F(ServerConfigTest, KeyInfoCountBoundsTheItems) {
  struct Case {
    const char* count;
    std::size_t keys;
  } cases[] = {{"", 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"-3", 0}, {"2147483647", 2}, {"x", 0}};
  for (const auto& c : cases) {
    auto config = Read(std::string("[KeyInfo]\nCount=") + c.count + "\nItem_0=a|b\nItem_1=c|d\n");
    EXPECT_EQ(config->GetAppKeys().size(), c.keys) << c.count;
    EXPECT_EQ(config->GetHmacKeys().size(), c.keys) << c.count;
  }
}

TEST_F(ServerConfigTest, BoardInfoItems) {
  auto config = Read(
      "[BoardInfo]\nCount=3\nItem_0=zero;never\nItem_1= b1 ; n1 \nItem_2=;x\nItem_3=b3;\n");
  const auto boards = config->ReadBoardInfo();
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0], (std::pair<std::wstring, std::wstring>{L"b1", L"n1"}));
  EXPECT_EQ(boards[1], (std::pair<std::wstring, std::wstring>{L"b3", L""}));
}

TEST_F(ServerConfigTest, NewSettingsAreReadAndNeverInvented) {
  auto config = Read(
      "[Recognition]\nSign=s3cret\n"
      "[ClassPreset1]\nSSID=\xE6\x95\x99\xE5\xAE\xA4\nPassword=pw1\nServerIP=192.168.1.2\nServerPort=8899\n"
      "[ClassPreset2]\nSSID=room2\n"
      "[HttpRecognition]\nHost=recg.local\nTextAppKey=ta\nTextHmacKey=th\n"
      "BatchAppKey=ba\nBatchHmacKey=bh\nBatchTimeout=45\n");
  EXPECT_EQ(config->GetRecognitionSign(), "s3cret");
  const tagClassPreset p1 = config->GetClassPreset(1);
  EXPECT_EQ(p1.strSSID, L"\u6559\u5BA4");
  EXPECT_EQ(p1.strPassword, L"pw1");
  EXPECT_EQ(p1.strServerIP, L"192.168.1.2");
  EXPECT_EQ(p1.nServerPort, 8899);
  EXPECT_EQ(config->GetClassPreset(2).strSSID, L"room2");
  EXPECT_EQ(config->GetClassPreset(2).nServerPort, 0);
  EXPECT_EQ(config->GetClassPreset(3).strSSID, L"");
  EXPECT_EQ(config->GetHttpHost(), "recg.local");
  EXPECT_EQ(config->GetTextAppKey(), "ta");
  EXPECT_EQ(config->GetTextHmacKey(), "th");
  EXPECT_EQ(config->GetBatchAppKey(), "ba");
  EXPECT_EQ(config->GetBatchHmacKey(), "bh");
  EXPECT_EQ(config->GetBatchTimeout(), 45);
  EXPECT_EQ(Read("[HttpRecognition]\nBatchTimeout=0\n")->GetBatchTimeout(), 300);
  EXPECT_EQ(Read("[HttpRecognition]\nBatchTimeout=-9\n")->GetBatchTimeout(), 300);
}

TEST_F(ServerConfigTest, LimitsTakePositiveValuesAndOtherwiseKeepTheirDefaults) {
  const tagServerLimits defaults;
  auto config = Read(
      "[Limits]\nPenFramesPerSecond=500\nBoardPointsMax=1000\nMeetingsPerClient=0\n"
      "MembersPerMeeting=-3\nIdentifyTimeout=x\n");
  const tagServerLimits& limits = config->GetLimits();
  EXPECT_EQ(limits.nPenFramesPerSecond, 500);
  EXPECT_EQ(limits.nBoardPointsMax, 1000);
  EXPECT_EQ(limits.nMeetingsPerClient, defaults.nMeetingsPerClient);
  EXPECT_EQ(limits.nMembersPerMeeting, defaults.nMembersPerMeeting);
  EXPECT_EQ(limits.nIdentifyTimeout, defaults.nIdentifyTimeout);
  EXPECT_EQ(Read("")->GetLimits().nBoardPointsMax, defaults.nBoardPointsMax);
}

TEST_F(ServerConfigTest, MatchParam) {
  EXPECT_FALSE(Read("")->MatchParam(""));
  EXPECT_FALSE(Read("")->MatchParam("room"));
  auto config = Read("[SysInfo]\nParam=\xE6\x95\x99\xE5\xAE\xA4\n");
  EXPECT_TRUE(config->MatchParam("\xBD\xCC\xCA\xD2"));  // the same name in GBK
  EXPECT_FALSE(config->MatchParam("\xE6\x95\x99\xE5\xAE\xA4"));
  EXPECT_FALSE(config->MatchParam(""));
}

TEST(ServerConfigCommands, PointerCommand) {
  struct Case {
    bool pointer, hover;
    int x, y;
    bool taken;
    const char* text;
    int storedX, storedY;
  } cases[] = {
      {true, false, -1, 5, false, "fdfdf10100241e", 36, 30},
      {false, true, 16, 10, true, "fdfdf10001100a", 16, 10},
      {true, true, 255, 0, true, "fdfdf10101ff00", 255, 0},
      {true, true, 256, 5, false, "fdfdf10101241e", 36, 30},  // never more than two digits
      {false, false, 5, 1000, false, "fdfdf10000241e", 36, 30},
  };
  for (const auto& c : cases) {
    CServerConfig config;
    EXPECT_EQ(config.SetMouseCmd(c.pointer, c.hover, c.x, c.y), c.taken) << c.text;
    EXPECT_EQ(config.GetMouseCmd(), c.text);
    EXPECT_EQ(config.GetMouseX(), c.storedX) << c.text;
    EXPECT_EQ(config.GetMouseY(), c.storedY) << c.text;
  }
}

TEST(ServerConfigCommands, HeartbeatAndFilterCommands) {
  CServerConfig config;
  EXPECT_TRUE(config.SetHeartbeatCmd(true, false, 5, 10));
  EXPECT_EQ(config.GetHeartbeatCmd(), "fdfdf20001050a");
  EXPECT_TRUE(config.SetHeartbeatCmd(false, true, 5, 10));
  EXPECT_EQ(config.GetHeartbeatCmd(), "fdfdf20100050a");
  EXPECT_FALSE(config.IsHeartbeatOn());
  EXPECT_FALSE(config.SetHeartbeatCmd(true, false, 300, 10));
  EXPECT_FALSE(config.SetHeartbeatCmd(true, false, 5, -1));
  EXPECT_EQ(config.GetHeartbeatCmd(), "fdfdf20100050a");
  EXPECT_FALSE(config.IsHeartbeatOn());
  config.SetFilterCmd(true);
  EXPECT_EQ(config.GetFilterCmd(), "fdfdf501010000");
  EXPECT_TRUE(config.IsLowPassOn());
  config.SetFilterCmd(false);
  EXPECT_EQ(config.GetFilterCmd(), "fdfdf500010000");
}

TEST(ServerConfigCommands, TestCommand) {
  EXPECT_EQ(CServerConfig::MakeTestCmd(1000, 10), "FEFE1C0006000001000003e80a");
  EXPECT_EQ(CServerConfig::MakeTestCmd(0xFFFFFFFFu, 0x1FF), "FEFE1C0006000001ffffffffff");
}

TEST(ServerConfigCounters, NextIdHandsOutEachValueOnceAcrossThreads) {
  CServerConfig config;
  EXPECT_EQ(config.NextId(), 1);
  EXPECT_EQ(config.NextId(), 2);
  constexpr int kPerThread = 2000;
  std::vector<int> a, b;
  std::thread t1([&] { for (int i = 0; i < kPerThread; ++i) a.push_back(config.NextId()); });
  std::thread t2([&] { for (int i = 0; i < kPerThread; ++i) b.push_back(config.NextId()); });
  t1.join();
  t2.join();
  std::set<int> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), 2u * kPerThread);
  EXPECT_EQ(*all.begin(), 3);
  EXPECT_EQ(*all.rbegin(), 2 + 2 * kPerThread);
  EXPECT_EQ(config.NextSecondId(), 1);
}

TEST(ServerConfigCommands, GreetingReadsWhileTheOperatorChangesCommands) {
  CServerConfig config;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string text = config.GetMouseCmd();
      // Either the default or a complete rebuilt text, never a torn one.
      EXPECT_TRUE(text == "FEFE1000030000010f0a" || text.size() == 14u) << text;
      EXPECT_GE(config.GetMouseX(), 0);
      (void)config.GetHeartbeatCmd();
      (void)config.GetFilterCmd();
    }
  });
  for (int i = 0; i < 500; ++i) {
    config.SetMouseCmd(i % 2 == 0, true, i % 256, 255 - i % 256);
    config.SetHeartbeatCmd(true, i % 2 == 0, 5, 10);
    config.SetFilterCmd(i % 2 == 0);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(config.GetMouseX(), 499 % 256);
}

TEST(ServerConfigCounters, BoardRangesIgnoreNonPositiveValues) {
  CServerConfig config;
  config.SetBoardRange(21000, 14800, 4096);
  EXPECT_EQ(config.GetBoardXRange(), 21000);
  EXPECT_EQ(config.GetBoardYRange(), 14800);
  EXPECT_EQ(config.GetPressureRange(), 4096);
  config.SetBoardRange(0, -1, 0);
  EXPECT_EQ(config.GetBoardXRange(), 21000);
  EXPECT_EQ(config.GetBoardYRange(), 14800);
}

TEST_F(ServerConfigTest, ReadFileTextStopsAtNul) {
  std::ofstream(m_path, std::ios::binary) << std::string("{\"content\":\"x\"}\0tail", 21);
  EXPECT_EQ(CServerConfig::ReadFileText(m_path), "{\"content\":\"x\"}");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CServerConfig::ReadFileText((m_dir / "absent.txt").string()), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Open file fail\n");
}

}  // namespace

namespace {

// The sample settings the build places beside the executable make a working server.
TEST(ServerConfigSample, SampleFileStartsBoardAndWorkServers) {
  // The source tree from this file's own path: common/tests/<file>.
  const std::string source = fs::path(__FILE__).parent_path().parent_path().parent_path().string();
  const char* build = std::getenv("QZ_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "run through ctest";
  CServerConfig config;
  config.SetIniPath(Utf8ToWide(source + "/res/default.ini"));
  config.ReadConfig();
  EXPECT_EQ(config.GetLocalWFPort(), 8899);
  EXPECT_GT(config.GetCenterPort(), 0);
  EXPECT_NE(config.GetCenterPort(), config.GetLocalWFPort());
  EXPECT_TRUE(config.IsWorkServerOn());
  EXPECT_FALSE(config.IsRemoteUserOn());
  EXPECT_EQ(config.GetRecognitionSign(), "");
  EXPECT_EQ(config.GetClassPreset(1).strSSID, L"");
  EXPECT_EQ(config.GetHttpHost(), "");
  EXPECT_EQ(config.GetBatchTimeout(), 300);
  EXPECT_TRUE(config.GetAppKeys().empty());
  EXPECT_TRUE(fs::exists(std::string(build) + "/data/default.ini"));
  EXPECT_TRUE(fs::is_directory(std::string(build) + "/input"));
}

}  // namespace
