#include "dialogs/usernetframes.h"

#include <climits>
#include <cstdio>
#include <cwctype>

#include "common/helpers.h"
#include "dialogs/cfgonevalidator.h"

namespace usernet {

namespace {

std::string Hex2(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(value) & 0xFFu);
  return buf;
}

bool IsHexText(const std::wstring& text) {
  for (wchar_t c : text) {
    if (!std::iswxdigit(static_cast<wint_t>(c)) || c > 0x7F) return false;
  }
  return true;
}

std::string Narrow(const std::wstring& ascii) {
  std::string out;
  out.reserve(ascii.size());
  for (wchar_t c : ascii) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

int ParseInt(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

tagFrameResult BuildTextFrame(const tagTextFrameInput& input) {
  if (input.text.empty()) return {{}, kMsgEmptyText};
  std::wstring text = input.text;
  for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at)) {
    text.replace(at, 2, L"\n");
  }
  const std::wstring countText = TrimW(input.colourCount);
  const int count = countText.empty() ? 0 : ParseInt(countText);
  // The count goes out as one byte: a negative one or one over 255 is refused
  // like a count the text cannot carry.
  // Counted in UTF-16 units, as the operator's text is measured.
  if (count < 0 || count > 255 || static_cast<std::size_t>(count) >= WideToUtf16(text).size()) {
    return {{}, kMsgTooManyColours};
  }
  const std::wstring entries = TrimW(input.colourEntries);
  if (count > 0 && (entries.size() % 2 != 0 || !IsHexText(entries))) return {{}, kMsgBadColours};

  const std::string gbk = WideToAnsi(text);
  // The length goes out as one byte too.
  if (gbk.size() > 255) return {{}, kMsgTextTooLong};
  const int n = static_cast<int>(gbk.size());
  if (n == 0) return {};
  std::string frame = "FEFE57";
  frame += WordToHex(static_cast<std::uint16_t>(n + 3 + 3 * count));
  frame += "0000";
  frame += Hex2(n);
  frame += Hex2(count);
  frame += std::to_string(input.large ? 8 : 0) + std::to_string(input.position);
  frame += BytesToHex(gbk);
  if (count > 0) frame += Narrow(entries);
  return {frame, {}};
}

tagColourEntryResult AddColourEntry(const std::wstring& position, const std::wstring& code, bool background,
                                    const std::wstring& entries, const std::wstring& count) {
  tagColourEntryResult result;
  int x = ParseInt(TrimW(position));
  if (x < 1) return result;
  const std::wstring c = TrimW(code);
  if (c.size() != 4 || !IsHexText(c)) return result;
  // Bit 7 marks the background: a larger position would turn into it.
  if (x > 127) {
    result.message = kMsgBadColourPosition;
    return result;
  }
  if (background) x |= 0x80;
  result.added = true;
  const std::string entry = Hex2(x);
  result.entries = TrimW(entries) + std::wstring(entry.begin(), entry.end()) + c;
  result.count = std::to_wstring(ParseInt(count) + 1);
  return result;
}

std::string BuildNetFrame(const std::wstring& ssid, const std::wstring& password, const std::array<int, 4>& ip,
                          int port) {
  // One byte a UTF-16 unit, as the board counts them.
  const std::u16string ssidUnits = WideToUtf16(ssid);
  const std::u16string passwordUnits = WideToUtf16(password);
  const int s = static_cast<int>(ssidUnits.size());
  const int w = static_cast<int>(passwordUnits.size());
  std::string frame = "FEFE30";
  frame += WordToHex(static_cast<std::uint16_t>(s + w + 10));
  frame += "0000";
  frame += "06";
  frame += "01";
  for (int octet : ip) frame += Hex2(octet);
  frame += WordToHex(static_cast<std::uint16_t>(port));
  frame += Hex2(s);
  frame += Hex2(w);
  for (char16_t unit : ssidUnits) frame += Hex2(static_cast<int>(unit));
  for (char16_t unit : passwordUnits) frame += Hex2(static_cast<int>(unit));
  return frame;
}

std::string BuildStartModeFrame(int startMode) {
  const int byte = startMode > 0 ? startMode + 1 : 0;
  return "FEFE54" + WordToHex(1) + "0000" + Hex2(byte);
}

std::string BuildConfigFrame(const cfgone::tagCfgOneValues& values) {
  if (values.mode == 0) return BuildStartModeFrame(values.startMode);
  return BuildNetFrame(values.ssid, values.password, values.ip, values.port);
}

std::string BuildLockFrame(bool lock) { return std::string("FEFE6300010000") + (lock ? "01" : "00"); }

}  // namespace usernet
