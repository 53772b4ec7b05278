#include "common/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(Helpers, AnsiIsGbkWhateverTheLocale) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 ok";
  const std::string gbk = "\xD6\xD0\xCE\xC4 ok";
  EXPECT_EQ(Utf8ToAnsi(utf8), gbk);
  EXPECT_EQ(AnsiToUtf8(gbk), utf8);
  EXPECT_EQ(AnsiToWide(gbk), L"\u4E2D\u6587 ok");
  EXPECT_EQ(WideToAnsi(L"\u4E2D\u6587 ok"), gbk);
  EXPECT_EQ(WideToUtf8(L"\u4E2D\u6587 ok"), utf8);
  EXPECT_EQ(Utf8ToWide(utf8), L"\u4E2D\u6587 ok");
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80!"), "?!");
  EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(Helpers, WideToUtf16GivesSurrogatePairsAboveSixteenBits) {
  struct Case {
    const char* what;
    std::wstring wide;
    std::u16string units;
  } cases[] = {
      {"empty", L"", u""},
      {"ASCII and CJK are one unit each", L"a\u4E2D", u"a\u4E2D"},
      {"a character above U+FFFF is a pair", L"a\U0001F600", u"a\xD83D\xDE00"},
      {"the last character", L"\U0010FFFF", u"\xDBFF\xDFFF"},
      {"a value past Unicode is no character", std::wstring(1, static_cast<wchar_t>(0x110000)), u"\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf16(c.wide), c.units) << c.what;
  }
}

TEST(Helpers, HexOut) {
  const std::uint8_t bytes[] = {0x0A, 0xFF, 0x00};
  EXPECT_EQ(BytesToHex(bytes, 2), "0aff");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
  EXPECT_EQ(BytesToHex(std::string("\x0a\xff\x00", 3)), "0aff00");
  EXPECT_EQ(BytesToHexUpper(bytes, 3), "0AFF00");
  EXPECT_EQ(WordToHex(0x0102), "0102");
  EXPECT_EQ(WordToHex(0xBEEF), "beef");
}

TEST(Helpers, HexToBytes) {
  struct Case {
    const char* text;
    std::size_t consumed;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"0aFF", 4, {0x0A, 0xFF}},
      {"FEFE0F00000000", 14, {0xFE, 0xFE, 0x0F, 0, 0, 0, 0}},
      {"", 0, {}},
      {"0g", 0, {}},       // not a digit: nothing
      {"0a 1", 0, {}},     // blank inside
      {"abc", 0, {}},      // odd length
      {"zz00", 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out(8, 0xEE);
    EXPECT_EQ(HexToBytes(c.text, out.data()), c.consumed) << c.text;
    EXPECT_EQ(HexToBytes(std::string_view(c.text)), c.bytes) << c.text;
  }
}

TEST(Helpers, HexToBytesTakesTextsBeyondSixteenBits) {
  const std::string text(70000, 'a');
  const auto bytes = HexToBytes(text);
  ASSERT_EQ(bytes.size(), 35000u);
  EXPECT_EQ(bytes.back(), 0xAA);
}

TEST(Helpers, HexToInt) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"-1A", -26}, {"1g", -1},  {"", 0},      {"-", 0},           {"ff", 255},
      {"7FFFFFFF", 0x7FFFFFFF}, {"FFFFFFFF", -1}, {"100000000", 0},  // wraps, no overflow
      {"-80000000", static_cast<int>(0x80000000u)}, {"123456789abcdef", static_cast<int>(0x89abcdefu)},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

TEST(Helpers, ByteOrder) {
  EXPECT_EQ(JoinBytesLE(0x34, 0x12), 0x1234);
  EXPECT_EQ(JoinBytesBE(0x12, 0x34), 4660);
  EXPECT_EQ(JoinBytesLE(0x134, 0xF12), 0x1234);  // only the low eight bits count
  const std::uint8_t in[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(LoadLE32(in), 0x12345678u);
  EXPECT_EQ(LoadLE16(in), 0x5678u);
  std::uint8_t out[4] = {};
  StoreLE16(0x1234, out);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  StoreBE32(1000, out);
  EXPECT_EQ(BytesToHex(out, 4), "000003e8");
  StoreLE32(1000, out);
  EXPECT_EQ(BytesToHex(out, 4), "e8030000");
}

TEST(Helpers, ReplaceAllAndFlattenLines) {
  struct Case {
    std::string text, search, replacement, expected;
  } cases[] = {
      {"aXbXc", "X", "--", "a--b--c"},
      {"aa", "a", "aa", "aaaa"},  // resumes after the replacement
      {"abc", "", "z", "abc"},    // empty search does nothing
      {"", "a", "b", ""},
  };
  for (auto& c : cases) {
    ReplaceAll(c.text, c.search, c.replacement);
    EXPECT_EQ(c.text, c.expected);
  }
  struct Flat {
    std::string text, expected;
  } flats[] = {
      {"a\r\n\r\nb", "a b"},
      {"a    b", "a  b"},
      {"a     b", "a   b"},
      {"a\rb\nc", "a b c"},
  };
  for (auto& f : flats) {
    FlattenLines(f.text);
    EXPECT_EQ(f.text, f.expected);
  }
}

TEST(Helpers, Split) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitByString("a==b==", "=="), (V{"a", "b", ""}));
  EXPECT_EQ(SplitByString("", "="), (V{""}));
  EXPECT_EQ(SplitByString("TM=12", "="), (V{"TM", "12"}));
  EXPECT_EQ(SplitByString("abc", ""), (V{"abc"}));
  EXPECT_EQ(SplitByStringOverlap("a==b", "=="), (V{"a", "=b"}));
  EXPECT_EQ(SplitByStringOverlap("a===b", "=="), (V{"a", "", "=b"}));
}

TEST(Helpers, PrefixSuffixAndTrim) {
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_FALSE(StartsWith("", ""));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_TRUE(EndsWith("abc", "bc"));
  EXPECT_FALSE(EndsWith("abc", "ab"));
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  std::string s = "xxaxbxx";
  TrimChars(s, "x");
  EXPECT_EQ(s, "axb");
  s = "xxx";
  TrimChars(s, "x");
  EXPECT_EQ(s, "");
  EXPECT_EQ(TrimW(L" \t\u4E2D "), L"\u4E2D");
}

TEST(Helpers, Numbers) {
  EXPECT_EQ(IntToString(-5), "-5");
  EXPECT_EQ(IntToString(42), "42");
  EXPECT_EQ(FloatToString(0.5f), "0.5");
  EXPECT_EQ(FloatToString(1e7f), "1e+07");
  EXPECT_EQ(FloatToString(3.14159265f), "3.14159");
}

TEST(Helpers, Geometry) {
  struct Case {
    int x1, y1, x2, y2;
    float degrees;
  } cases[] = {
      {0, 0, -1, 0, 180.0f}, {0, 0, 0, -1, -90.0f}, {0, 0, 1, 0, 0.0f},
      {0, 0, 0, 1, 90.0f},   {0, 0, 1, 1, 45.0f},   {0, 0, -1, -1, -135.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SegmentAngle(c.x1, c.y1, c.x2, c.y2), c.degrees, 1e-4f);
  }
  EXPECT_FLOAT_EQ(SegmentAngle(0, 0, -1, 0), 180.0f);
  EXPECT_FLOAT_EQ(MmToPixel(25.4f, 96), 96.0f);
  EXPECT_FLOAT_EQ(InchToMm(2), 50.8f);
  EXPECT_FLOAT_EQ(PixelToMm(96, 96), 25.4f);
}

TEST(Helpers, TickMillisFollowsTheWallClockFromItsAnchor) {
  const std::int64_t anchor = 13'000'000'000'000LL;  // some 2012 instant, ms since 1601
  EXPECT_EQ(qz::detail::TickMillisFrom(5000, anchor, anchor), 5000);
  EXPECT_EQ(qz::detail::TickMillisFrom(5000, anchor, anchor + 250), 5250);
  // The clock set back one hour moves the result back one hour.
  EXPECT_EQ(qz::detail::TickMillisFrom(4'000'000, anchor, anchor - 3'600'000), 400'000);
  // Cut to 32 bits.
  EXPECT_EQ(qz::detail::TickMillisFrom(0xFFFFFFF0u, anchor, anchor + 32), 16);
}

TEST(Helpers, ClocksAreNearTheSystemClocks) {
  const std::int32_t a = TickMillis();
  const std::int32_t b = TickMillis();
  EXPECT_GE(static_cast<std::int64_t>(b) - a, -1000);  // monotonic enough on a steady clock
  EXPECT_GT(EpochMillis(), 1'600'000'000'000LL);
}

}  // namespace
