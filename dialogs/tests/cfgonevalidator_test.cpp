#include "dialogs/cfgonevalidator.h"

#include <gtest/gtest.h>

namespace {

using namespace cfgone;

tagCfgOneInput Wifi(const wchar_t* ssid, const wchar_t* password, const wchar_t* ip, const wchar_t* port) {
  tagCfgOneInput in;
  in.ssid = ssid;
  in.password = password;
  in.ip = ip;
  in.port = port;
  return in;
}

std::wstring Repeat(const wchar_t* text, int n) {
  std::wstring out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(CfgOneValidator, WifiChecksInOrder) {
  struct Case {
    const char* what;
    tagCfgOneInput in;
    const char* message;  // "" when accepted
    std::array<int, 4> ip;
    int port;
  } cases[] = {
      {"plain", Wifi(L"class", L"12345678", L"10.1.2.30", L"8899"), "", {10, 1, 2, 30}, 8899},
      {"fifth part ignored", Wifi(L"class", L"12345678", L"1.2.3.4.5", L"1"), "", {1, 2, 3, 4}, 1},
      {"highest port", Wifi(L"class", L"12345678", L"1.2.3.4", L"65535"), "", {1, 2, 3, 4}, 65535},
      {"empty SSID", Wifi(L"  ", L"12345678", L"1.2.3.4", L"1"), kMsgEmptySsid, {}, 0},
      {"SSID of 33 characters", Wifi(std::wstring(33, L's').c_str(), L"12345678", L"1.2.3.4", L"1"), kMsgLongSsid,
       {}, 0},
      {"password of 7 after trimming", Wifi(L"s", L" 1234567 ", L"1.2.3.4", L"1"), kMsgShortPassword, {}, 0},
      {"password of 65", Wifi(L"s", std::wstring(65, L'p').c_str(), L"1.2.3.4", L"1"), kMsgLongPassword, {}, 0},
      {"empty IP", Wifi(L"s", L"12345678", L" ", L"1"), kMsgEmptyIp, {}, 0},
      {"first octet 0", Wifi(L"s", L"12345678", L"0.1.2.3", L"1"), kMsgBadIp, {}, 0},
      {"last octet 0", Wifi(L"s", L"12345678", L"1.2.3.0", L"1"), kMsgBadIp, {}, 0},
      {"three parts", Wifi(L"s", L"12345678", L"1.2.3", L"1"), kMsgBadIp, {}, 0},
      {"leading dot", Wifi(L"s", L"12345678", L".1.2.3", L"1"), kMsgBadIp, {}, 0},
      {"octet 256", Wifi(L"s", L"12345678", L"1.256.3.4", L"1"), kMsgBadIp, {}, 0},
      {"an octet of 2^32 does not wrap to 0", Wifi(L"s", L"12345678", L"1.4294967296.2.3", L"1"), kMsgBadIp, {}, 0},
      {"a first octet of 2^32 + 10 does not wrap to 10", Wifi(L"s", L"12345678", L"4294967306.1.2.3", L"1"),
       kMsgBadIp, {}, 0},
      {"blanks around the address are trimmed", Wifi(L"s", L"12345678", L" \t1.2.3.4 ", L"1"), "", {1, 2, 3, 4}, 1},
      {"password of 63 fits the board's field", Wifi(L"s", std::wstring(63, L'p').c_str(), L"1.2.3.4", L"1"), "",
       {1, 2, 3, 4}, 1},
      {"password of 64 does not", Wifi(L"s", std::wstring(64, L'p').c_str(), L"1.2.3.4", L"1"), kMsgLongPassword,
       {}, 0},
      {"an SSID of 17 characters above U+FFFF is 34 units",
       Wifi(Repeat(L"\U0001F600", 17).c_str(), L"12345678", L"1.2.3.4", L"1"), kMsgLongSsid, {}, 0},
      {"an SSID of 16 such characters is 32 units", Wifi(Repeat(L"\U0001F600", 16).c_str(), L"12345678", L"1.2.3.4",
                                                       L"1"), "", {1, 2, 3, 4}, 1},
      {"a password of 32 characters above U+FFFF is 64 units",
       Wifi(L"s", Repeat(L"\U0001F600", 32).c_str(), L"1.2.3.4", L"1"), kMsgLongPassword, {}, 0},
      {"a password of 4 such characters is 8 units", Wifi(L"s", Repeat(L"\U0001F600", 4).c_str(), L"1.2.3.4", L"1"),
       "", {1, 2, 3, 4}, 1},
      {"port 0", Wifi(L"s", L"12345678", L"1.2.3.4", L"0"), kMsgEmptyPort, {}, 0},
      {"port without digits", Wifi(L"s", L"12345678", L"1.2.3.4", L"abc"), kMsgEmptyPort, {}, 0},
      {"port above 16 bits", Wifi(L"s", L"12345678", L"1.2.3.4", L"65536"), kMsgBadPort, {}, 0},
  };
  for (const auto& c : cases) {
    const auto r = Validate(c.in);
    EXPECT_EQ(r.ok, *c.message == '\0') << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
    if (r.ok) {
      EXPECT_EQ(r.values.mode, 1) << c.what;
      EXPECT_EQ(r.values.ip, c.ip) << c.what;
      EXPECT_EQ(r.values.port, c.port) << c.what;
    }
  }
  const auto trimmed = Validate(Wifi(L" my net ", L" pass word! ", L"1.2.3.4", L"9"));
  EXPECT_EQ(trimmed.values.ssid, L"my net");
  EXPECT_EQ(trimmed.values.password, L"pass word!");
}

TEST(CfgOneValidator, StartMode) {
  struct Case {
    int combo;
    const char* message;
    int startMode;
  } cases[] = {{0, kMsgNoStartMode, -1}, {1, "", 0}, {2, "", 1}, {3, "", 2}};
  for (const auto& c : cases) {
    tagCfgOneInput in;
    in.startChecked = true;
    in.wifiChecked = false;
    in.startCombo = c.combo;
    const auto r = Validate(in);
    EXPECT_EQ(r.message, c.message) << c.combo;
    if (r.ok) {
      EXPECT_EQ(r.values.mode, 0);
      EXPECT_EQ(r.values.startMode, c.startMode);
    }
  }
  // Neither radio checked: the earlier mode stays; -1 is handled as Wi-Fi.
  tagCfgOneInput none = Wifi(L"", L"", L"", L"");
  none.wifiChecked = false;
  EXPECT_EQ(Validate(none, -1).message, kMsgEmptySsid);
  none.startCombo = 1;
  EXPECT_TRUE(Validate(none, 0).ok);
}

}  // namespace
