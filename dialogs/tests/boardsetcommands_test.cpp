#include "dialogs/boardsetcommands.h"

#include <gtest/gtest.h>

namespace {

TEST(BoardSetCommands, TextsAreTheBoardCommandForm) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"the query for item 1", CBoardSetCommands::QueryText(1), "FEFE31000100000" "1"},
      {"the query for item 5", CBoardSetCommands::QueryText(5), "FEFE310001000005"},
      {"no query for item 0", CBoardSetCommands::QueryText(0), ""},
      {"no query for item 6", CBoardSetCommands::QueryText(6), ""},
      {"a serial number, one byte a character", CBoardSetCommands::SerialText(u"RJM2QT19490001"),
       "FEFE01000e0000" "524a4d3251543139343930303031"},
      {"an SSID of 4 and a password of 8 give the length 0016",
       CBoardSetCommands::WifiText(1, u"abcd", u"12345678", {192, 168, 1, 10}, 8899),
       "FEFE30001600000101" "c0a8010a" "22c3" "0408" "61626364" "3132333435363738"},
      {"the sequence byte leads the payload; a character keeps its low 8 bits",
       CBoardSetCommands::WifiText(3, u"\u4e2d", u"abcdefgh", {10, 0, 0, 1}, 65535),
       "FEFE30001300000301" "0a000001" "ffff" "0108" "2d" "6162636465666768"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.what;
  }
}

TEST(BoardSetCommands, PacedPlansKeepTheBoardsPauses) {
  using std::chrono::milliseconds;
  const auto wifi = CBoardSetCommands::WifiPlan(u"abcd", u"12345678", {192, 168, 1, 10}, 8899);
  const std::string payload = "c0a8010a" "22c3" "0408" "61626364" "3132333435363738";
  const std::vector<CBoardSetCommands::PacedText> expectedWifi{
      {"FEFE30001600000101" + payload, milliseconds(3000)},
      {"FEFE30001600000201" + payload, milliseconds(3000)},
      {"FEFE30001600000301" + payload, milliseconds(3000)},
      {"FEFE310001000001", milliseconds(0)},
  };
  ASSERT_EQ(wifi.size(), expectedWifi.size());
  for (std::size_t i = 0; i < wifi.size(); ++i) {
    EXPECT_EQ(wifi[i].text, expectedWifi[i].text) << "step " << i;
    EXPECT_EQ(wifi[i].pauseAfter, expectedWifi[i].pauseAfter) << "step " << i;
  }
  const auto serial = CBoardSetCommands::SerialPlan(u"RJM2QT19490001");
  ASSERT_EQ(serial.size(), 1u);
  EXPECT_EQ(serial[0].text, "FEFE01000e0000" "524a4d3251543139343930303031");
  EXPECT_EQ(serial[0].pauseAfter, milliseconds(200));
}

TEST(BoardSetCommands, TextToBytes) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"pairs of either case", "FEfe3100", true, {0xFE, 0xFE, 0x31, 0x00}},
      {"a pair that is not hexadecimal gives FF", "01zz-102", true, {0x01, 0xFF, 0xFF, 0x02}},
      {"an odd length is refused", "FEF", false, {}},
      {"empty gives nothing to send", "", true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes{0x55};
    EXPECT_EQ(CBoardSetCommands::TextToBytes(c.text, bytes), c.ok) << c.what;
    EXPECT_EQ(bytes, c.bytes) << c.what;
  }
}

}  // namespace
