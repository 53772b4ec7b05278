#include "dialogs/cfgonevalidator.h"

#include "common/helpers.h"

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

  const auto checked = CWifiCfgCheck::CheckWifi(WideToUtf16(input.ssid), WideToUtf16(input.password),
                                                WideToUtf16(input.ip), WideToUtf16(input.port));
  if (const auto* message = std::get_if<std::string>(&checked)) {
    return Fail(message->c_str());
  }
  const auto& wifi = std::get<CWifiCfgCheck::Wifi>(checked);
  // Trimmed of the same blanks as the texts the check measured.
  result.values.ssid = TrimW(input.ssid);
  result.values.password = TrimW(input.password);
  result.values.ip = wifi.octets;
  result.values.port = wifi.port;
  result.ok = true;
  return result;
}

}  // namespace cfgone
