#include "common/stdiofileex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/helpers.h"

namespace {

namespace fs = std::filesystem;

std::string Utf16(const std::u16string& text, bool bigEndian, bool mark = true) {
  std::string out;
  if (mark) out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

class StdioFileExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("qzsfx_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    m_path = Utf8ToWide((m_dir / "t.txt").string());
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Write(const std::string& bytes) { std::ofstream(WideToUtf8(m_path), std::ios::binary) << bytes; }
  // Every line ReadString gives until it returns false.
  std::vector<std::wstring> ReadAll(int* encoding = nullptr) {
    CStdioFileEx file;
    EXPECT_TRUE(file.Open(m_path, CStdioFile::modeRead));
    if (encoding != nullptr) *encoding = file.GetEncoding();
    std::vector<std::wstring> lines;
    std::wstring line;
    while (file.ReadString(line)) lines.push_back(line);
    return lines;
  }
  fs::path m_dir;
  std::wstring m_path;
};

using Lines = std::vector<std::wstring>;

TEST_F(StdioFileExTest, LinesByEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    int encoding;
    Lines lines;
  } cases[] = {
      {"UTF-8 one line", "\xEF\xBB\xBF" "ab\r\n", CStdioFileEx::kUtf8, {L"ab\r\n"}},
      {"UTF-8 break at odd offset", "\xEF\xBB\xBF" "abc\r\nd\n", CStdioFileEx::kUtf8, {L"abc\r\n", L"d\n"}},
      {"UTF-8 last line without break", "\xEF\xBB\xBF" "x\nyz", CStdioFileEx::kUtf8, {L"x\n", L"yz"}},
      {"UTF-8 Chinese", "\xEF\xBB\xBF\xE4\xB8\xAD\n", CStdioFileEx::kUtf8, {L"\u4E2D\n"}},
      {"UTF-8 mark only", "\xEF\xBB\xBF", CStdioFileEx::kUtf8, {}},
      {"UTF-16 LE", Utf16(u"a\u4E2D\r\nb", false), CStdioFileEx::kUnicode, {L"a\u4E2D\r\n", L"b"}},
      {"UTF-16 BE", Utf16(u"a\u4E2D\r\nb", true), CStdioFileEx::kUnicodeBigEndian, {L"a\u4E2D\r\n", L"b"}},
      {"UTF-16 break at odd unit", Utf16(u"abc\r\nd", false), CStdioFileEx::kUnicode, {L"abc\r\n", L"d"}},
      {"UTF-16 odd last byte", Utf16(u"ab", false) + "x", CStdioFileEx::kUnicode, {L"ab"}},
      {"UTF-16 surrogate pair", Utf16(u"\U0001F600", true), CStdioFileEx::kUnicodeBigEndian, {L"\U0001F600"}},
      {"ANSI lines end in CR LF", "a\r\n\xD6\xD0\nlast", CStdioFileEx::kAnsi, {L"a\r\n", L"\u4E2D\r\n", L"last\r\n"}},
      {"empty file", "", CStdioFileEx::kAnsi, {}},
      {"short file is ANSI", "\xEF\xBB", CStdioFileEx::kAnsi, {L"\u9518\r\n"}},
      {"two-byte UTF-16 mark only", "\xFF\xFE", CStdioFileEx::kUnicode, {}},
  };
  for (const auto& c : cases) {
    Write(c.bytes);
    int encoding = -1;
    const Lines lines = ReadAll(&encoding);
    EXPECT_EQ(encoding, c.encoding) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(StdioFileExTest, LongLinesComeInPiecesWithoutSplittingCharacters) {
  // 1023 ASCII bytes, then a three-byte character across the 1024-byte boundary.
  Write("\xEF\xBB\xBF" + std::string(1023, 'a') + "\xE4\xB8\xAD" + "z\n");
  Lines lines = ReadAll();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::wstring(1023, L'a'));
  EXPECT_EQ(lines[1], L"\u4E2Dz\n");

  std::u16string units(1023, u'b');
  units += u"\U0001F600\r\n";
  Write(Utf16(units, false));
  lines = ReadAll();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::wstring(1023, L'b'));
  EXPECT_EQ(lines[1], L"\U0001F600\r\n");

  Write(Utf16(std::u16string(2500, u'c'), true));
  lines = ReadAll();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 1024u);
  EXPECT_EQ(lines[2].size(), 2500u - 2048u);
}

TEST_F(StdioFileExTest, MissingFileIsFileError) {
  EXPECT_EQ(CStdioFileEx::DetectEncoding(m_path), CStdioFileEx::kFileError);
  CStdioFileEx file;
  EXPECT_FALSE(file.Open(m_path, CStdioFile::modeRead));
  EXPECT_EQ(file.GetEncoding(), CStdioFileEx::kFileError);
  EXPECT_EQ(file.GetEncodingName(), L"FILEERROR");
  std::wstring line;
  EXPECT_FALSE(file.ReadString(line));
}

TEST_F(StdioFileExTest, OpenFlagsFollowTheEncoding) {
  struct Case {
    std::string bytes;
    unsigned flags;
    unsigned expected;
    int encoding;
  } cases[] = {
      {"\xEF\xBB\xBF", CStdioFile::modeRead | CStdioFile::typeText, 0x8040, CStdioFileEx::kUtf8},
      {"\xFE\xFF", CStdioFile::modeReadWrite, 0x8042, CStdioFileEx::kUnicodeBigEndian},
      {"plain", CStdioFile::modeRead | CStdioFile::typeBinary, 0x4040, CStdioFileEx::kAnsi},
      {"\xFF\xFE", CStdioFile::modeWrite, 0x0041, CStdioFileEx::kUnicode},  // writing: untouched
  };
  for (const auto& c : cases) {
    Write(c.bytes);
    unsigned flags = c.flags;
    int encoding = -1;
    EXPECT_EQ(CStdioFileEx::AdjustOpenFlags(m_path, flags, encoding), c.expected);
    EXPECT_EQ(flags, c.expected);
    EXPECT_EQ(encoding, c.encoding);
  }
  unsigned flags = CStdioFile::modeRead;
  int encoding = -1;
  EXPECT_EQ(CStdioFileEx::AdjustOpenFlags(Utf8ToWide((m_dir / "none").string()), flags, encoding), 0x40u);
  EXPECT_EQ(encoding, CStdioFileEx::kFileError);
}

TEST_F(StdioFileExTest, NamesConstructorsAndConversion) {
  const std::wstring names[] = {L"UTF8", L"UNICODE", L"UNICODE big endian", L"ANSI", L"FILEERROR", L""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CStdioFileEx::EncodingName(i), names[i]);
  EXPECT_EQ(CStdioFileEx::Utf8ToString(nullptr), L"");
  EXPECT_EQ(CStdioFileEx::Utf8ToString("\xE4\xB8\xAD"), L"\u4E2D");

  Write(Utf16(u"s\r\n", false));
  CStdioFileEx byPath(m_path, CStdioFile::modeRead);
  ASSERT_TRUE(byPath.IsOpen());
  std::wstring line;
  EXPECT_TRUE(byPath.ReadString(line));
  EXPECT_EQ(line, L"s\r\n");

  CStdioFileEx byStream(std::fopen(WideToUtf8(m_path).c_str(), "rb"));
  EXPECT_EQ(byStream.GetEncoding(), CStdioFileEx::kUnicode);
  EXPECT_TRUE(byStream.ReadString(line));
  EXPECT_EQ(line, L"s\r\n");
  EXPECT_FALSE(byStream.ReadString(line));
}

}  // namespace
