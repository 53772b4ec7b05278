#include "dialogs/netsettingsreply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> Body(int s, int w, const std::string& texts) {
  const std::uint8_t head[] = {0, 0, 192, 168, 3, 7, 0x22, 0xC3, static_cast<std::uint8_t>(s),
                               static_cast<std::uint8_t>(w)};
  std::vector<std::uint8_t> body(sizeof head + texts.size());
  std::copy(std::begin(head), std::end(head), body.begin());
  std::copy(texts.begin(), texts.end(), body.begin() + sizeof head);
  return body;
}

TEST(NetSettingsReply, FieldsAreReadOnlyWhenTheLengthsFit) {
  const std::string longText(64, 'x');
  struct Case {
    const char* what;
    int code;
    std::vector<std::uint8_t> body;
    int length;  // -1: the body's size
    bool read;
    const char* ssid;
    const char* password;
  };
  const Case cases[] = {
      {"a good reply", 50, Body(4, 8, "wifi12345678"), -1, true, "wifi", "12345678"},
      {"GBK text arrives as UTF-8", 50, Body(4, 8, "\xd6\xd0\xce\xc4" "12345678"), -1, true, "中文", "12345678"},
      {"a zero byte ends a text", 50, Body(4, 8, std::string("wi\0i", 4) + "12345678"), -1, true, "wi", "12345678"},
      {"bytes behind the texts are left alone", 50, Body(1, 8, "a12345678trailing"), -1, true, "a", "12345678"},
      {"another code", 49, Body(4, 8, "wifi12345678"), -1, false, "", ""},
      {"a body of 6 bytes", 50, Body(0, 0, ""), 6, false, "", ""},
      {"a body too short for its lengths", 50, Body(0, 0, ""), 9, false, "", ""},
      {"a password running past the body", 50, Body(4, 9, "wifi12345678"), -1, false, "", ""},
      {"an SSID longer than its field", 50, Body(64, 0, longText), -1, false, "", ""},
      {"a length beyond the record", 50, Body(4, 8, "wifi12345678"), 2000, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> body = c.body;
    body.resize(2000, 0xAA);  // what lies behind the body in the record
    const int length = c.length < 0 ? static_cast<int>(c.body.size()) : c.length;
    const auto reply = CNetSettingsReply::Parse(c.code, body.data(), length, 1016);
    ASSERT_EQ(reply.has_value(), c.read);
    if (reply) {
      EXPECT_EQ(reply->ssid, c.ssid);
      EXPECT_EQ(reply->password, c.password);
      EXPECT_EQ(reply->ipText, "192.168.3.7");
      EXPECT_EQ(reply->port, 8899);
    }
  }
}

}  // namespace
