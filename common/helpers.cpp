#include "common/helpers.h"

#include <cmath>
#include <mutex>
#include <sstream>

#include "platform/clock.h"
#include "platform/codepage.h"

namespace pf = qz::platform;

std::string AnsiToUtf8(std::string_view ansi) { return pf::WideToUtf8(pf::GbkToWide(ansi)); }
std::string Utf8ToAnsi(std::string_view utf8) { return pf::WideToGbk(pf::Utf8ToWide(utf8)); }
std::string WideToUtf8(std::wstring_view wide) { return pf::WideToUtf8(wide); }
std::wstring AnsiToWide(std::string_view ansi) { return pf::GbkToWide(ansi); }
std::string WideToAnsi(std::wstring_view wide) { return pf::WideToGbk(wide); }
std::wstring Utf8ToWide(std::string_view utf8) { return pf::Utf8ToWide(utf8); }

std::u16string WideToUtf16(std::wstring_view wide) {
  std::u16string units;
  units.reserve(wide.size());
  for (const wchar_t c : wide) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else if (code > 0x10FFFF) {
      units.push_back(u'\uFFFD');  // no such character
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

namespace {
constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

std::string ToHex(const std::uint8_t* bytes, std::size_t length, const char* digits) {
  std::string out;
  out.resize(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsSpaceW(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}
}  // namespace

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string BytesToHex(const std::uint8_t* bytes, std::size_t length) {
  return ToHex(bytes, length, kLowerDigits);
}

std::string BytesToHex(std::string_view bytes) {
  return ToHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kLowerDigits);
}

std::string BytesToHexUpper(const std::uint8_t* bytes, std::size_t length) {
  return ToHex(bytes, length, kUpperDigits);
}

std::string WordToHex(std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value & 0xFF)};
  return BytesToHex(bytes, 2);
}

std::size_t HexToBytes(std::string_view text, std::uint8_t* out) {
  if (text.size() % 2 != 0) return 0;
  for (char c : text) {
    if (HexDigit(c) < 0) return 0;
  }
  for (std::size_t i = 0; i < text.size(); i += 2) {
    out[i / 2] = static_cast<std::uint8_t>((HexDigit(text[i]) << 4) | HexDigit(text[i + 1]));
  }
  return text.size();
}

std::vector<std::uint8_t> HexToBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 2);
  if (HexToBytes(text, bytes.data()) == 0) bytes.clear();
  return bytes;
}

int HexToInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

int JoinBytesLE(int low, int high) { return ((high & 0xFF) << 8) | (low & 0xFF); }
int JoinBytesBE(int high, int low) { return ((high & 0xFF) << 8) | (low & 0xFF); }

std::uint16_t LoadLE16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t LoadLE32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
         (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
}

void StoreLE16(std::uint16_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

void StoreLE32(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void StoreBE32(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  if (search.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    pos += replacement.size();
  }
}

void FlattenLines(std::string& text) {
  ReplaceAll(text, "\r\n", " ");
  ReplaceAll(text, "\r", " ");
  ReplaceAll(text, "\n", " ");
  ReplaceAll(text, "  ", " ");
}

namespace {
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool overlap) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t start = 0;
  std::size_t pos = 0;
  while ((pos = text.find(separator, pos)) != std::string_view::npos) {
    pieces.emplace_back(text.substr(start, pos - start));
    start = overlap ? pos + 1 : pos + separator.size();
    pos = start;
  }
  pieces.emplace_back(text.substr(start < text.size() ? start : text.size()));
  return pieces;
}
}  // namespace

std::vector<std::string> SplitByString(std::string_view text, std::string_view separator) {
  return Split(text, separator, false);
}

std::vector<std::string> SplitByStringOverlap(std::string_view text, std::string_view separator) {
  return Split(text, separator, true);
}

bool StartsWith(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.size() > text.size()) return false;
  return text.substr(0, pattern.size()) == pattern;
}

bool EndsWith(std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.size() > text.size()) return false;
  return text.substr(text.size() - pattern.size()) == pattern;
}

std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

void TrimChars(std::string& text, std::string_view chars) {
  const auto first = text.find_first_not_of(chars);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const auto last = text.find_last_not_of(chars);
  text = text.substr(first, last - first + 1);
}

std::wstring TrimW(std::wstring_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsSpaceW(text[b])) ++b;
  while (e > b && IsSpaceW(text[e - 1])) --e;
  return std::wstring(text.substr(b, e - b));
}

std::string IntToString(int value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string FloatToString(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

namespace {
std::once_flag g_tickAnchorOnce;
std::uint32_t g_tickAnchor = 0;
std::int64_t g_millisAnchor = 0;
}  // namespace

namespace qz::detail {
std::int32_t TickMillisFrom(std::uint32_t anchorTick, std::int64_t anchorMillis1601,
                            std::int64_t nowMillis1601) {
  const auto value = static_cast<std::uint64_t>(nowMillis1601 - anchorMillis1601) + anchorTick;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
}  // namespace qz::detail

std::int32_t TickMillis() {
  std::call_once(g_tickAnchorOnce, [] {
    g_tickAnchor = GetTickCount();
    g_millisAnchor = pf::WallMillis() + pf::kMillis1601To1970;
  });
  return qz::detail::TickMillisFrom(g_tickAnchor, g_millisAnchor,
                                    pf::WallMillis() + pf::kMillis1601To1970);
}

std::int64_t EpochMillis() { return pf::WallMillis(); }

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

float SegmentAngle(int x1, int y1, int x2, int y2) {
  float a = std::atan2(static_cast<float>(y2 - y1), static_cast<float>(x2 - x1));
  if (a < 0) a += 2 * kPi;
  float degrees = a * 180.0f / kPi;
  if (degrees > 180.0f) degrees -= 360.0f;
  return degrees;
}

float MmToPixel(float millimetres, float dpi) { return millimetres * dpi / 25.4f; }
float InchToMm(float inches) { return inches * 25.4f; }
float PixelToMm(float pixels, float dpi) { return pixels * 25.4f / dpi; }
