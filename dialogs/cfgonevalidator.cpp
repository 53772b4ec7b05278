#include "dialogs/cfgonevalidator.h"

#include "common/helpers.h"
#include "dialogs/usernetframes.h"

namespace cfgone {

namespace {
tagCfgOneResult Fail(const char* message) {
  tagCfgOneResult r;
  r.message = message;
  return r;
}
}  // namespace

tagCfgOneResult Validate(const tagCfgOneInput& input, int previousMode) {
  int mode = previousMode;
  if (input.startChecked) mode = 0;
  else if (input.wifiChecked) mode = 1;

  tagCfgOneResult result;
  result.values.mode = mode;
  if (mode == 0) {
    if (input.startCombo < 1) return Fail(kMsgNoStartMode);
    result.values.startMode = input.startCombo - 1;
    result.ok = true;
    return result;
  }

  const std::wstring ssid = TrimW(input.ssid);
  if (ssid.empty()) return Fail(kMsgEmptySsid);
  if (ssid.size() > kMaxSsid) return Fail(kMsgLongSsid);
  const std::wstring password = TrimW(input.password);
  if (password.size() < 8) return Fail(kMsgShortPassword);
  if (password.size() > kMaxPassword) return Fail(kMsgLongPassword);
  std::wstring rest = TrimW(input.ip);
  if (rest.empty()) return Fail(kMsgEmptyIp);

  std::array<int, 4> ip{-1, -1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find(L'.');
    if (dot != std::wstring::npos && dot > 0) {
      ip[static_cast<std::size_t>(i)] = usernet::ParseInt(rest.substr(0, dot));
      rest = rest.substr(dot + 1);
    }
    const int low = i == 0 ? 1 : 0;
    if (ip[static_cast<std::size_t>(i)] < low || ip[static_cast<std::size_t>(i)] > 255) return Fail(kMsgBadIp);
  }
  ip[3] = usernet::ParseInt(rest);
  if (ip[3] < 1 || ip[3] > 255) return Fail(kMsgBadIp);

  const int port = usernet::ParseInt(TrimW(input.port));
  if (port < 1) return Fail(kMsgEmptyPort);
  // Two bytes on the wire: a larger port would reach another port.
  if (port > 65535) return Fail(kMsgBadPort);

  result.values.ssid = ssid;
  result.values.password = password;
  result.values.ip = ip;
  result.values.port = port;
  result.ok = true;
  return result;
}

}  // namespace cfgone
