#include "boardproto/boardcmd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/helpers.h"

namespace {

// The data log writes what goes to a board in hex, but never the password of a
// network frame: only its bytes are starred, everything else, the SSID and the
// lengths included, stays readable.
TEST(BoardCmd, SendLogHexHidesTheNetworkFramesPasswordOnly) {
  // Sequence 06, 01, 10.1.2.3, port 9000, SSID "room2", password "Zq9!".
  const std::string network = "fefe30001300000601" "0a010203" "2328" "0504" "726f6f6d32" "5a713921";
  const std::string hidden = "fefe30001300000601" "0a010203" "2328" "0504" "726f6f6d32" "********";
  const std::string text = "fefe5700030000000080";
  struct Case {
    const char* what;
    std::string sent;
    std::string logged;
  } cases[] = {
      {"a network frame alone", network, hidden},
      {"a network frame behind another frame", text + network, text + hidden},
      {"a network frame before another frame", network + text, hidden + text},
      {"a frame cut inside the password", network.substr(0, network.size() - 4),
       hidden.substr(0, hidden.size() - 4)},
      {"a network frame without a password", "fefe30000f00000601" "0a010203" "2328" "0500" "726f6f6d32",
       "fefe30000f00000601" "0a010203" "2328" "0500" "726f6f6d32"},
      {"a frame cut before the lengths", "fefe30001300000601" "0a0102", "fefe30001300000601" "0a0102"},
      {"any other frame as it stands", text, text},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = HexToBytes(c.sent);
    ASSERT_EQ(bytes.size() * 2, c.sent.size());
    EXPECT_EQ(boardcmd::SendLogHex(bytes.data(), bytes.size()), c.logged);
  }
  EXPECT_EQ(boardcmd::SendLogHex(nullptr, 4), "");
}

}  // namespace
