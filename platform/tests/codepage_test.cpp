#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qz::platform;

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

TEST(CodePage, Utf8AndWideRoundTrip) {
  const Utf8Case cases[] = {
      {"empty", "", L""},
      {"ascii", "abc", L"abc"},
      {"two-byte", "\xC3\xA9", L"\u00E9"},
      {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
      {"astral", "\xF0\x9F\x98\x80", L"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.name;
    EXPECT_TRUE(IsValidUtf8(c.utf8)) << c.name;
  }
}

TEST(CodePage, InvalidUtf8BecomesReplacementCharacters) {
  const Utf8Case cases[] = {
      {"lone continuation", "a\x80z", L"a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"cut at end", "a\xE4\xB8", L"a\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
    EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.name;
  }
}

TEST(CodePage, WideToUtf8JoinsSplitSurrogatesAndReplacesLoneOnes) {
  EXPECT_EQ(WideToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(std::wstring{L'a', wchar_t(0xDC00)}), "a\xEF\xBF\xBD");
}

struct GbkCase {
  const char* name;
  std::wstring wide;
  std::string gbk;
};

TEST(CodePage, GbkBothWays) {
  const GbkCase cases[] = {
      {"empty", L"", ""},
      {"ascii", L"A1;", "A1;"},
      {"chinese", L"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
      {"full-width comma", L"\uFF0C", "\xA3\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToGbk(c.wide), c.gbk) << c.name;
    EXPECT_EQ(GbkToWide(c.gbk), c.wide) << c.name;
  }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(WideToGbk(L"a\U0001F600b\u0E01c"), "a?b?c");
  EXPECT_EQ(GbkToWide("a\xFF" "b"), L"a?b");
  EXPECT_EQ(GbkToWide("ab\xD6"), L"ab?");  // lead byte cut by the end
}

TEST(CodePage, LongGbkTextsConvertInChunks) {
  std::wstring wide;
  for (int i = 0; i < 40000; ++i) wide += (i % 3 == 0) ? L'\u4E2D' : L'a';
  const std::string gbk = WideToGbk(wide);
  EXPECT_EQ(gbk.size(), 40000u + 40000u / 3 + 1);
  EXPECT_EQ(GbkToWide(gbk), wide);
}

TEST(CodePage, Utf16BothByteOrders) {
  const std::vector<std::uint8_t> le = {'a', 0, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC, 'z'};
  EXPECT_EQ(Utf16ToWide(le.data(), le.size(), false), L"a\u4E2D\U0001F600\uFFFD");
  const std::vector<std::uint8_t> be = {0, 'a', 0x4E, 0x2D, 0xD8, 0x3D};
  EXPECT_EQ(Utf16ToWide(be.data(), be.size(), true), L"a\u4E2D\uFFFD");
}

}  // namespace
