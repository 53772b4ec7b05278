// The uniform configuration's decision on OK, without a window: which mode,
// and either a start mode or the Wi-Fi network and server, or the message that
// keeps the dialog open. Thread safe (no state).
#pragma once

#include <array>
#include <string>

#include "dialogs/wificfgcheck.h"

namespace cfgone {

inline constexpr const char* kMsgNoStartMode = "请选择启动模式!";
// The Wi-Fi entries are checked as the board Wi-Fi dialog checks them, with its
// messages and the board's limits, lengths in UTF-16 units.
inline constexpr const char* kMsgEmptySsid = CWifiCfgCheck::kSsidEmpty;
inline constexpr const char* kMsgShortPassword = CWifiCfgCheck::kPasswordShort;
inline constexpr const char* kMsgEmptyIp = CWifiCfgCheck::kIpEmpty;
inline constexpr const char* kMsgBadIp = CWifiCfgCheck::kIpForm;
inline constexpr const char* kMsgEmptyPort = CWifiCfgCheck::kPortEmpty;
inline constexpr const char* kMsgLongSsid = CWifiCfgCheck::kSsidLong;
inline constexpr const char* kMsgLongPassword = CWifiCfgCheck::kPasswordLong;
inline constexpr const char* kMsgBadPort = CWifiCfgCheck::kPortRange;

struct tagCfgOneInput {
  bool startChecked = false;  // radio "启动"
  bool wifiChecked = true;    // radio "Wifi"
  int startCombo = 0;         // selection of "启动方式:" (0 the blank item)
  std::wstring ssid, password, ip, port;
};

struct tagCfgOneValues {
  int mode = -1;       // 0 start mode, 1 Wi-Fi
  int startMode = -1;  // 0 "无", 1 "Wifi", 2 "NB"
  std::wstring ssid;
  std::wstring password;
  std::array<int, 4> ip{0, 0, 0, 0};
  int port = 0;
};

struct tagCfgOneResult {
  bool ok = false;
  std::string message;     // when not ok
  tagCfgOneValues values;  // when ok
};

// previousMode: the mode kept when neither radio is checked (-1 at first,
// handled as Wi-Fi).
tagCfgOneResult Validate(const tagCfgOneInput& input, int previousMode = -1);

}  // namespace cfgone
