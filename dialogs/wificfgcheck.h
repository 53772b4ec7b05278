// The checks of the board Wi-Fi and serial dialog: entries in, the message to
// show or the values to send out. No toolkit; any thread.
#pragma once

#include <array>
#include <string>
#include <variant>

#include "dialogs/netsettingsreply.h"

class CWifiCfgCheck {
 public:
  static constexpr const char* kSerialEmpty = "机器序列号不能为空!";
  static constexpr const char* kSerialForm = "机器序列号为RJM2QT开头的8位数,RJM2QT1949XXXX";
  static constexpr const char* kSsidEmpty = "SSID不能为空!";
  static constexpr const char* kSsidLong = "SSID长度不能超过32!";
  static constexpr const char* kPasswordShort = "密码长度不能小于8!";
  static constexpr const char* kPasswordLong = "密码长度不能超过63!";
  static constexpr const char* kIpEmpty = "IP不能为空!";
  static constexpr const char* kIpForm = "IP格式错误!";
  static constexpr const char* kPortEmpty = "端口不能为空!";
  static constexpr const char* kPortRange = "端口格式错误!";
  // A board takes one byte a UTF-16 unit: these are the most it holds (a Wi-Fi
  // name has 32 bytes; the password is read back from a field of 63).
  static constexpr std::size_t kSsidMax = 32;
  static constexpr std::size_t kPasswordMax = CNetSettingsReply::kFieldMax;

  struct Wifi {
    std::u16string ssid;
    std::u16string password;
    std::array<int, 4> octets{};
    int port = 0;
  };

  // The trimmed serial number, or the message (UTF-8) that refuses it: exactly
  // "RJM2QT" and eight decimal digits.
  static std::variant<std::u16string, std::string> CheckSerial(const std::u16string& text);
  // The trimmed entries in the order the dialog checks them, or the first
  // message (UTF-8). Both network dialogs check with it; lengths count UTF-16
  // units, as they go to the board.
  static std::variant<Wifi, std::string> CheckWifi(const std::u16string& ssid, const std::u16string& password,
                                                   const std::u16string& ip, const std::u16string& port);
  // The server address split as the uniform configuration does it: the first
  // three octets end at the first "." past the start; the fourth is the rest's
  // leading number. False with the octets read so far for a bad form or range;
  // an octet is range-checked whole, however many digits it has.
  static bool SplitIp(const std::u16string& ip, std::array<int, 4>& octets);

  static std::u16string Trim(const std::u16string& text);
  // The leading decimal number (blanks, sign, digits), 0 without digits;
  // saturates instead of overflowing.
  static long long LeadingInt(const std::u16string& text);
};
