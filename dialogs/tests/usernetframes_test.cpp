#include "dialogs/usernetframes.h"

#include <gtest/gtest.h>

#include "dialogs/cfgonevalidator.h"

namespace {

using usernet::tagTextFrameInput;

TEST(UserNetFrames, TextFrame) {
  struct Case {
    const char* what;
    tagTextFrameInput in;
    const char* frame;
    const char* message;
  } cases[] = {
      {"three characters, two colour entries", {L"ABC", L" 2 ", L" 01F80082001F ", true, 0},
       "FEFE57000c0000" "0302" "80" "414243" "01F800" "82001F", ""},
      {"as many entries as characters", {L"ABC", L"3", L"01F80002F80003F800", true, 0}, "",
       usernet::kMsgTooManyColours},
      {"CR LF becomes LF", {L"AB\r\nD", L"", L"", false, 0}, "FEFE5700070000" "0400" "00" "41420a44", ""},
      {"large font at the bottom", {L"A", L"", L"", true, 1}, "FEFE5700040000" "0100" "81" "41", ""},
      {"small font, middle top line", {L"A", L"", L"", false, 2}, "FEFE5700040000" "0100" "02" "41", ""},
      {"Chinese in GBK", {L"\u4f60\u597d", L"0", L"", true, 0}, "FEFE5700070000" "0400" "80" "c4e3bac3", ""},
      {"entries taken as they stand: count 1, two entries",
       {L"ABC", L"1", L"01F80002F800", true, 0}, "FEFE5700090000" "0301" "80" "414243" "01F80002F800", ""},
      {"empty text", {L"", L"", L"", true, 0}, "", usernet::kMsgEmptyText},
      {"negative count", {L"ABC", L"-1", L"", true, 0}, "", usernet::kMsgTooManyColours},
      {"count over 255 with a long text", {std::wstring(300, L'a'), L"256", L"", true, 0}, "",
       usernet::kMsgTooManyColours},
      {"text over 255 GBK bytes", {std::wstring(128, L'\u4f60'), L"", L"", true, 0}, "", usernet::kMsgTextTooLong},
      {"odd-length entries", {L"ABC", L"1", L"01F80", true, 0}, "", usernet::kMsgBadColours},
      {"entries that are not hexadecimal", {L"ABC", L"1", L"01F8ZZ", true, 0}, "", usernet::kMsgBadColours},
      {"a character above U+FFFF counts two units against the colour count",
       {L"a\U0001F600", L"2", L"01F80002F800", true, 0}, "FEFE57000b0000" "0202" "80" "613f" "01F80002F800", ""},
      {"and the count still stays below the units", {L"a\U0001F600", L"3", L"01F80002F80003F800", true, 0}, "",
       usernet::kMsgTooManyColours},
      {"bad entries ignored without a count", {L"ABC", L"", L"xyz", true, 0}, "FEFE5700060000" "0300" "80" "414243",
       ""},
  };
  for (const auto& c : cases) {
    const auto r = usernet::BuildTextFrame(c.in);
    EXPECT_EQ(r.frame, c.frame) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
  }
  // 255 GBK bytes still fit.
  const auto longest = usernet::BuildTextFrame({std::wstring(255, L'a'), L"", L"", true, 0});
  EXPECT_EQ(longest.frame.substr(0, 16), "FEFE57010200" "00" "ff");
}

TEST(UserNetFrames, ColourEntry) {
  struct Case {
    const char* what;
    const wchar_t *pos, *code;
    bool background;
    const wchar_t *entries, *count;
    bool added;
    const wchar_t *newEntries, *newCount;
    const char* message;
  } cases[] = {
      {"position 3 background red", L"3", L"F800", true, L"", L"", true, L"83F800", L"1", ""},
      {"appended to trimmed entries", L" 12 ", L"001F", false, L" 01FFFF ", L"1", true, L"01FFFF0c001F", L"2", ""},
      {"position 127 is the last", L"127", L"FFFF", false, L"", L"0", true, L"7fFFFF", L"1", ""},
      {"position 0", L"0", L"F800", false, L"", L"", false, L"", L"", ""},
      {"no colour picked (three blanks)", L"3", L"   ", false, L"", L"", false, L"", L"", ""},
      {"code of five digits", L"3", L"F8000", false, L"", L"", false, L"", L"", ""},
      {"code that is not hexadecimal", L"3", L"G800", false, L"", L"", false, L"", L"", ""},
      {"position 128 would read as background", L"128", L"F800", false, L"", L"", false, L"", L"",
       usernet::kMsgBadColourPosition},
  };
  for (const auto& c : cases) {
    const auto r = usernet::AddColourEntry(c.pos, c.code, c.background, c.entries, c.count);
    EXPECT_EQ(r.added, c.added) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    if (c.added) {
      EXPECT_EQ(r.entries, c.newEntries) << c.what;
      EXPECT_EQ(r.count, c.newCount) << c.what;
    }
  }
}

TEST(UserNetFrames, NetworkStartModeAndLockFrames) {
  EXPECT_EQ(usernet::BuildNetFrame(L"ab", L"12345678", {192, 168, 1, 20}, 8899),
            "FEFE30" "0014" "0000" "06" "01" "c0a80114" "22c3" "02" "08" "6162" "3132333435363738");
  // A port above 16 bits keeps its low 16 bits (the dialog refuses such ports).
  EXPECT_EQ(usernet::BuildNetFrame(L"a", L"b", {1, 2, 3, 4}, 65536 + 80).substr(26, 4), "0050");
  struct Mode {
    int startMode;
    const char* frame;
  } modes[] = {{0, "FEFE54000100" "00" "00"}, {1, "FEFE54000100" "00" "02"}, {2, "FEFE54000100" "00" "03"}};
  for (const auto& m : modes) EXPECT_EQ(usernet::BuildStartModeFrame(m.startMode), m.frame) << m.startMode;
  EXPECT_EQ(usernet::BuildLockFrame(true), "FEFE630001000001");
  EXPECT_EQ(usernet::BuildLockFrame(false), "FEFE630001000000");

  cfgone::tagCfgOneValues start;
  start.mode = 0;
  start.startMode = 2;
  EXPECT_EQ(usernet::BuildConfigFrame(start), "FEFE5400010000" "03");
  cfgone::tagCfgOneValues wifi;
  wifi.mode = 1;
  wifi.ssid = L"ab";
  wifi.password = L"12345678";
  wifi.ip = {192, 168, 1, 20};
  wifi.port = 8899;
  EXPECT_EQ(usernet::BuildConfigFrame(wifi), usernet::BuildNetFrame(L"ab", L"12345678", {192, 168, 1, 20}, 8899));
}

TEST(UserNetFrames, NetworkFrameSendsEachUtf16UnitAsOneByte) {
  struct Case {
    const char* what;
    const wchar_t* ssid;
    const char* lengthField;  // s + w + 10
    const char* lengthsAndSsid;
  } cases[] = {
      {"ASCII", L"ab", "0014", "02" "08" "6162"},
      {"CJK keeps the low byte of its unit", L"\u4E2D", "0013", "01" "08" "2d"},
      {"a character above U+FFFF goes out as its two units", L"a\U0001F600", "0015", "03" "08" "613d00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usernet::BuildNetFrame(c.ssid, L"12345678", {192, 168, 1, 20}, 8899),
              std::string("FEFE30") + c.lengthField + "0000" "06" "01" "c0a80114" "22c3" + c.lengthsAndSsid +
                  "3132333435363738")
        << c.what;
  }
}

TEST(UserNetFrames, ParseIntReadsTheLeadingNumber) {
  struct Case {
    const wchar_t* text;
    int value;
  } cases[] = {{L"42", 42}, {L"  -7x", -7}, {L"+3", 3}, {L"4.5", 4}, {L"abc", 0}, {L"", 0},
               {L"99999999999", 2147483647}, {L"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(usernet::ParseInt(c.text), c.value) << c.text;
}

}  // namespace
