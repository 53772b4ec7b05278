#include "platform/privateprofile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using qz::platform::GetPrivateProfileInt;
using qz::platform::GetPrivateProfileString;
using qz::platform::PrivateProfile;

std::string Utf16(const std::wstring& text, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (wchar_t c : text) {
    const char hi = static_cast<char>((c >> 8) & 0xFF), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

struct FindCase {
  const char* name;
  std::string file;
  const wchar_t* section;
  const wchar_t* key;
  std::optional<std::wstring> value;
};

TEST(PrivateProfile, ReadingRules) {
  const FindCase cases[] = {
      {"plain", "[SysInfo]\nLocalWFPort=8899\n", L"SysInfo", L"LocalWFPort", L"8899"},
      {"case-insensitive names", "[sysinfo]\nlocalwfport=1\n", L"SYSINFO", L"LocalWFPort", L"1"},
      {"blanks around names and value", "  [ SysInfo ]  \r\n  RemoteIP  =  10.0.0.1  \r\n",
       L"SysInfo", L"RemoteIP", L"10.0.0.1"},
      {"double quotes removed", "[S]\nk=\"  a b \"\n", L"S", L"k", L"  a b "},
      {"single quotes removed", "[S]\nk='x'\n", L"S", L"k", L"x"},
      {"unmatched quote kept", "[S]\nk=\"x\n", L"S", L"k", L"\"x"},
      {"lone quote kept", "[S]\nk=\"\n", L"S", L"k", L"\""},
      {"first key wins", "[S]\nk=1\nK=2\n", L"S", L"k", L"1"},
      {"first section wins", "[S]\na=1\n[T]\nk=0\n[s]\nk=2\n", L"S", L"k", std::nullopt},
      {"comment line", "[S]\n;k=1\n  ; k=2\nk=3\n", L"S", L"k", L"3"},
      {"no inline comments", "[S]\nk=1 ; note\n", L"S", L"k", L"1 ; note"},
      {"junk lines skipped", "garbage\n[S]\nnonsense line\n[broken\nk=5\n", L"S", L"k", L"5"},
      {"key before any section is not in a section", "k=1\n[S]\n", L"S", L"k", std::nullopt},
      {"missing section", "[S]\nk=1\n", L"T", L"k", std::nullopt},
      {"missing key", "[S]\nk=1\n", L"S", L"j", std::nullopt},
      {"empty value", "[S]\nk=\n", L"S", L"k", L""},
      {"equals in value", "[S]\nk=a=b\n", L"S", L"k", L"a=b"},
      {"CR only line ends", "[S]\rk=7\r", L"S", L"k", L"7"},
      {"no final line end", "[S]\nk=7", L"S", L"k", L"7"},
      {"empty file", "", L"S", L"k", std::nullopt},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\nk=\xE4\xB8\xAD\n", L"S", L"k", L"\u4E2D"},
      {"UTF-8 without BOM", "[S]\nk=\xE4\xB8\xAD\n", L"S", L"k", L"\u4E2D"},
      {"GBK without BOM", "[S]\nk=\xD6\xD0\xCE\xC4\n", L"S", L"k", L"\u4E2D\u6587"},
      {"UTF-16 LE", Utf16(L"[S]\r\nk=\u4E2D\r\n", false), L"S", L"k", L"\u4E2D"},
      {"UTF-16 BE", Utf16(L"[S]\r\nk=\u4E2D\r\n", true), L"S", L"k", L"\u4E2D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivateProfile::Parse(c.file).Find(c.section, c.key), c.value) << c.name;
  }
}

TEST(PrivateProfile, IntegersParseLikeTheWindowsRead) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"8899", 8899}, {L"-5", -5},   {L"+7", 7},          {L"12abc", 12},
      {L"abc", 0},     {L"0x10", 0},  {L"4294967297", 1},  {L"-", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(qz::platform::ParseProfileInt(c.text), c.value) << c.text;
}

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("qzprofile_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    m_path = (m_dir / "default.ini").string();
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Write(const std::string& bytes) {
    std::ofstream(m_path, std::ios::binary) << bytes;
  }
  fs::path m_dir;
  std::string m_path;
};

TEST_F(ProfileFile, DefaultsWhenFileOrKeyIsMissingOrEmpty) {
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"def", 2600, m_path), L"def");
  EXPECT_EQ(GetPrivateProfileInt(L"S", L"k", 42, m_path), 42);
  Write("[S]\nk=\nn=abc\n");
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"def", 2600, m_path), L"");
  EXPECT_EQ(GetPrivateProfileString(L"S", L"x", L"def", 2600, m_path), L"def");
  EXPECT_EQ(GetPrivateProfileInt(L"S", L"k", 42, m_path), 42);  // empty value: default
  EXPECT_EQ(GetPrivateProfileInt(L"S", L"n", 42, m_path), 0);   // not a number: 0
}

TEST_F(ProfileFile, OverlongValuesAreCutToTheBuffer) {
  Write("[S]\nk=" + std::string(3000, 'x') + "\n");
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"", 2600, m_path).size(), 2599u);
  EXPECT_EQ(GetPrivateProfileString(L"S", L"k", L"", 10, m_path), std::wstring(9, L'x'));
}

TEST_F(ProfileFile, EntriesAndSectionNamesInFileOrder) {
  Write("[A]\nx=1\n[B]\ny=2\ny=3\n[a]\nz=4\n");
  const auto profile = PrivateProfile::Load(m_path);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->SectionNames(), (std::vector<std::wstring>{L"A", L"B", L"a"}));
  const auto entries = profile->Entries(L"b");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].second, L"3");
  EXPECT_FALSE(PrivateProfile::Load((m_dir / "absent.ini").string()).has_value());
}

}  // namespace
