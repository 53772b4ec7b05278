#include "common/inifile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/helpers.h"

namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("qzini_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    m_path = Utf8ToWide((m_dir / "\xE9\x85\x8D\xE7\xBD\xAE.ini").string());  // non-ASCII name
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Write(const std::string& bytes) { std::ofstream(WideToUtf8(m_path), std::ios::binary) << bytes; }
  fs::path m_dir;
  std::wstring m_path;
};

TEST_F(IniFileTest, ReadsThroughTheProfileRules) {
  EXPECT_FALSE(CIniFile::FileExists(m_path));
  Write("[SysInfo]\nLocalWFPort = 8899\nRemoteIP=\" 10.1.1.1 \"\nState=junk\n"
        "[Extra]\nLong=" + std::string(3000, 'v') + "\n");
  EXPECT_TRUE(CIniFile::FileExists(m_path));
  CIniFile ini;
  ini.SetFileName(m_path);
  EXPECT_EQ(ini.GetInt(L"SysInfo", L"LocalWFPort"), 8899);
  EXPECT_EQ(ini.GetInt(L"SysInfo", L"State"), 0);
  EXPECT_EQ(ini.GetInt(L"SysInfo", L"Missing"), 0);
  std::wstring text = L"stale";
  ini.GetString(L"SysInfo", L"RemoteIP", text);
  EXPECT_EQ(text, L" 10.1.1.1 ");
  ini.GetString(L"SysInfo", L"Missing", text);
  EXPECT_EQ(text, L"");
  ini.GetString(L"extra", L"long", text);
  EXPECT_EQ(text.size(), 2599u);
  const auto entries = ini.GetSectionEntries(L"Extra");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second.size(), 2599u);
  std::vector<std::wstring> names{L"old"};
  EXPECT_EQ(ini.GetSectionNames(names), 7 + 1 + 5 + 1);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"SysInfo", L"Extra"}));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  CIniFile ini(m_path);
  std::wstring text = L"x";
  ini.GetString(L"SysInfo", L"WorkPath", text);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(ini.GetInt(L"SysInfo", L"CenterPort"), 0);
  std::vector<std::wstring> names{L"old"};
  EXPECT_EQ(ini.GetSectionNames(names), 0);
  EXPECT_TRUE(names.empty());
}

}  // namespace
