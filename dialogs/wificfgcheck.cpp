#include "dialogs/wificfgcheck.h"

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

std::u16string CWifiCfgCheck::Trim(const std::u16string& text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsBlank(text[b])) {
    ++b;
  }
  while (e > b && IsBlank(text[e - 1])) {
    --e;
  }
  return text.substr(b, e - b);
}

long long CWifiCfgCheck::LeadingInt(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  constexpr long long kCap = 1LL << 40;
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > kCap) {
      value = kCap;
    }
  }
  return negative ? -value : value;
}

std::variant<std::u16string, std::string> CWifiCfgCheck::CheckSerial(const std::u16string& text) {
  const std::u16string serial = Trim(text);
  if (serial.empty()) {
    return std::string(kSerialEmpty);
  }
  static const std::u16string kPrefix = u"RJM2QT";
  // Exactly fourteen: longer texts would be sent whole and the board keeps 14.
  if (serial.size() != kPrefix.size() + 8 || serial.compare(0, kPrefix.size(), kPrefix) != 0) {
    return std::string(kSerialForm);
  }
  for (std::size_t i = kPrefix.size(); i < serial.size(); ++i) {
    if (!IsDigit(serial[i])) {
      return std::string(kSerialForm);
    }
  }
  return serial;
}

bool CWifiCfgCheck::SplitIp(const std::u16string& ip, std::array<int, 4>& octets) {
  octets = {-1, -1, -1, -1};
  std::u16string rest = ip;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find(u'.');
    if (dot == std::u16string::npos || dot == 0) {
      return false;  // the octet stays -1
    }
    // Checked before it is narrowed: 4294967306 must not pass as 10.
    const long long v = LeadingInt(rest.substr(0, dot));
    if (v < (i == 0 ? 1 : 0) || v > 255) {
      return false;
    }
    octets[static_cast<std::size_t>(i)] = static_cast<int>(v);
    rest = rest.substr(dot + 1);
  }
  const long long last = LeadingInt(rest);
  if (last < 1 || last > 255) {
    return false;
  }
  octets[3] = static_cast<int>(last);
  return true;
}

std::variant<CWifiCfgCheck::Wifi, std::string> CWifiCfgCheck::CheckWifi(const std::u16string& ssid,
                                                                        const std::u16string& password,
                                                                        const std::u16string& ip,
                                                                        const std::u16string& port) {
  Wifi out;
  out.ssid = Trim(ssid);
  if (out.ssid.empty()) {
    return std::string(kSsidEmpty);
  }
  if (out.ssid.size() > kSsidMax) {
    return std::string(kSsidLong);
  }
  out.password = Trim(password);
  if (out.password.size() < 8) {
    return std::string(kPasswordShort);
  }
  if (out.password.size() > kPasswordMax) {
    return std::string(kPasswordLong);
  }
  const std::u16string ipText = Trim(ip);
  if (ipText.empty()) {
    return std::string(kIpEmpty);
  }
  if (!SplitIp(ipText, out.octets)) {
    return std::string(kIpForm);
  }
  const long long portValue = LeadingInt(Trim(port));
  if (portValue < 1) {
    return std::string(kPortEmpty);
  }
  if (portValue > 65535) {
    return std::string(kPortRange);
  }
  out.port = static_cast<int>(portValue);
  return out;
}
