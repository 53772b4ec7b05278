// The uniform configuration's decision on OK, without a window: which mode,
// and either a start mode or the Wi-Fi network and server, or the message that
// keeps the dialog open. Thread safe (no state).
#pragma once

#include <array>
#include <string>

namespace cfgone {

inline constexpr const char* kMsgNoStartMode = "请选择启动模式!";
inline constexpr const char* kMsgEmptySsid = "SSID不能为空!";
inline constexpr const char* kMsgShortPassword = "密码长度不能小于8!";
inline constexpr const char* kMsgEmptyIp = "IP不能为空!";
inline constexpr const char* kMsgBadIp = "IP格式错误!";
inline constexpr const char* kMsgEmptyPort = "端口不能为空!";
// The frame carries one length byte each; the boards hold 32 and 64.
inline constexpr const char* kMsgLongSsid = "SSID长度不能超过32!";
inline constexpr const char* kMsgLongPassword = "密码长度不能超过64!";
inline constexpr const char* kMsgBadPort = "端口格式错误!";

inline constexpr int kMaxSsid = 32;
inline constexpr int kMaxPassword = 64;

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
