#include "dialogs/wificfgcheck.h"

#include <gtest/gtest.h>

namespace {

TEST(WifiCfgCheck, SerialNumbers) {
  struct Case {
    const char* what;
    std::u16string text;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"the prefix and eight digits", u"RJM2QT19490001", nullptr},
      {"surrounding blanks are trimmed", u"  RJM2QT19490001\t", nullptr},
      {"empty", u"", CWifiCfgCheck::kSerialEmpty},
      {"blanks only", u"   ", CWifiCfgCheck::kSerialEmpty},
      {"one digit short", u"RJM2QT1949000", CWifiCfgCheck::kSerialForm},
      {"a letter among the digits", u"RJM2QT1949A001", CWifiCfgCheck::kSerialForm},
      {"a prefix in other letter case", u"rjm2qt19490001", CWifiCfgCheck::kSerialForm},
      {"a fifteenth character", u"RJM2QT194900012", CWifiCfgCheck::kSerialForm},
      {"full-width digits", u"RJM2QT１９４９0001", CWifiCfgCheck::kSerialForm},
  };
  for (const Case& c : cases) {
    const auto result = CWifiCfgCheck::CheckSerial(c.text);
    if (c.message == nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::u16string>(result)) << c.what;
      EXPECT_EQ(std::get<std::u16string>(result), u"RJM2QT19490001") << c.what;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
      EXPECT_EQ(std::get<std::string>(result), c.message) << c.what;
    }
  }
}

TEST(WifiCfgCheck, NetworkSettingsInTheDialogsOrder) {
  const std::u16string ssid33(33, u's');
  const std::u16string pass65(65, u'p');
  const std::u16string pass64(64, u'p');
  std::u16string emoji16;  // 16 characters above U+FFFF: 32 units
  for (int i = 0; i < 16; ++i) {
    emoji16 += u"\U0001F600";
  }
  struct Case {
    const char* what;
    std::u16string ssid, password, ip, port;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"good entries", u" net ", u" 12345678 ", u"10.1.2.30", u"8899", nullptr},
      {"no SSID comes first", u" ", u"", u"", u"", CWifiCfgCheck::kSsidEmpty},
      {"an SSID of 33", ssid33, u"12345678", u"10.1.2.30", u"8899", CWifiCfgCheck::kSsidLong},
      {"a password of seven", u"net", u" 1234567 ", u"10.1.2.30", u"8899", CWifiCfgCheck::kPasswordShort},
      {"a password of eight blanks", u"net", u"        ", u"10.1.2.30", u"8899", CWifiCfgCheck::kPasswordShort},
      {"a password of 65", u"net", pass65, u"10.1.2.30", u"8899", CWifiCfgCheck::kPasswordLong},
      {"a password of 64 does not fit the board's field", u"net", pass64, u"10.1.2.30", u"8899",
       CWifiCfgCheck::kPasswordLong},
      {"an SSID of 33 units", emoji16 + u"s", u"12345678", u"10.1.2.30", u"8899", CWifiCfgCheck::kSsidLong},
      {"no IP", u"net", u"12345678", u"  ", u"8899", CWifiCfgCheck::kIpEmpty},
      {"an octet of 2^32 does not wrap to 0", u"net", u"12345678", u"1.4294967296.2.3", u"8899",
       CWifiCfgCheck::kIpForm},
      {"a first octet of 2^32 + 10 does not wrap to 10", u"net", u"12345678", u"4294967306.1.2.3", u"8899",
       CWifiCfgCheck::kIpForm},
      {"a third octet of many digits", u"net", u"12345678", u"1.2.99999999999999999999.4", u"8899",
       CWifiCfgCheck::kIpForm},
      {"first octet 0", u"net", u"12345678", u"0.1.2.3", u"8899", CWifiCfgCheck::kIpForm},
      {"last octet 0", u"net", u"12345678", u"1.2.3.0", u"8899", CWifiCfgCheck::kIpForm},
      {"three parts", u"net", u"12345678", u"1.2.3", u"8899", CWifiCfgCheck::kIpForm},
      {"a leading dot", u"net", u"12345678", u".1.2.3", u"8899", CWifiCfgCheck::kIpForm},
      {"an octet of 256", u"net", u"12345678", u"1.256.3.4", u"8899", CWifiCfgCheck::kIpForm},
      {"port 0", u"net", u"12345678", u"10.1.2.30", u"0", CWifiCfgCheck::kPortEmpty},
      {"a port without digits", u"net", u"12345678", u"10.1.2.30", u"abc", CWifiCfgCheck::kPortEmpty},
      {"port 65536", u"net", u"12345678", u"10.1.2.30", u"65536", CWifiCfgCheck::kPortRange},
      {"a port of many digits", u"net", u"12345678", u"10.1.2.30", u"99999999999999999999",
       CWifiCfgCheck::kPortRange},
  };
  for (const Case& c : cases) {
    const auto result = CWifiCfgCheck::CheckWifi(c.ssid, c.password, c.ip, c.port);
    if (c.message != nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
      EXPECT_EQ(std::get<std::string>(result), c.message) << c.what;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CWifiCfgCheck::Wifi>(result)) << c.what;
    const auto& wifi = std::get<CWifiCfgCheck::Wifi>(result);
    EXPECT_EQ(wifi.ssid, u"net");
    EXPECT_EQ(wifi.password, u"12345678");
    EXPECT_EQ(wifi.octets, (std::array<int, 4>{10, 1, 2, 30}));
    EXPECT_EQ(wifi.port, 8899);
  }
}

TEST(WifiCfgCheck, LimitsAreReachedExactly) {
  std::u16string emoji16;
  for (int i = 0; i < 16; ++i) {
    emoji16 += u"\U0001F600";
  }
  const auto result = CWifiCfgCheck::CheckWifi(emoji16, std::u16string(63, u'p'), u" 10.1.2.30 ", u"8899");
  ASSERT_TRUE(std::holds_alternative<CWifiCfgCheck::Wifi>(result));
  EXPECT_EQ(std::get<CWifiCfgCheck::Wifi>(result).ssid.size(), 32u);
  EXPECT_EQ(std::get<CWifiCfgCheck::Wifi>(result).password.size(), 63u);
}

TEST(WifiCfgCheck, TheFourthOctetIsTheRestsLeadingNumber) {
  std::array<int, 4> octets{};
  ASSERT_TRUE(CWifiCfgCheck::SplitIp(u"1.2.3.4.5", octets));
  EXPECT_EQ(octets, (std::array<int, 4>{1, 2, 3, 4}));
}

}  // namespace
