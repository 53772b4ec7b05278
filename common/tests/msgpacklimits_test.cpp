#include "common/msgpacklimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/helpers.h"

namespace {

TEST(MsgpackLimits, MeasuresOneObjectOrRefusesIt) {
  struct Case {
    const char* what;
    std::string hex;
    std::size_t expected;  // 0: refused
  };
  std::string deep;
  for (int i = 0; i < 8; ++i) deep += "91";
  deep += "00";
  std::string tooDeep = "91" + deep;
  const Case cases[] = {
      {"a fixint", "05", 1},
      {"an array with bytes behind it", "92a16100c1c1", 4},
      {"nested arrays and a map", "9281a16192000190", 8},
      {"floats, ext and bin", "93ca00000000d40102c4020102", 13},
      {"an empty array", "90", 1},
      {"an incomplete array", "93a16100", 0},
      {"the unused tag", "c1", 0},
      {"four billion elements in five bytes", "ddffffffff", 0},
      {"a map that claims more pairs than bytes", "df0000ffff00", 0},
      {"a string longer than the bytes", "db0000ffff6161", 0},
      {"eight levels of nesting", deep, 9},
      {"nine levels of nesting", tooDeep, 0},
      {"an empty input", "", 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> b = HexToBytes(c.hex);
    EXPECT_EQ(CheckMsgpackBounds(b.data(), b.size()), c.expected) << c.what;
  }
}

// Sibling arrays that each announce many elements must not add up to more
// elements than the bytes can hold, however small each announcement is.
TEST(MsgpackLimits, RefusesAnnouncementsThatAddUpPastTheBytes) {
  std::vector<std::uint8_t> b = {0xdc, 0x01, 0x00};  // 256 elements
  for (int i = 0; i < 256; ++i) {
    b.insert(b.end(), {0xdc, 0x00, 0xff});  // each claims 255 more
  }
  EXPECT_EQ(CheckMsgpackBounds(b.data(), b.size()), 0u);
}

}  // namespace
