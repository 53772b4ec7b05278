#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace qz::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence starting with lead byte b, 0 when b cannot start one.
int Utf8SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at text[pos]; advances pos past the maximal valid prefix on error.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool& ok) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  const int len = Utf8SequenceLength(b0);
  ok = false;
  if (len == 0) {
    ++pos;
    return kReplacement;
  }
  if (len == 1) {
    ++pos;
    ok = true;
    return b0;
  }
  char32_t cp = b0 & (0xFF >> (len + 1));
  std::size_t i = 1;
  for (; i < static_cast<std::size_t>(len); ++i) {
    if (pos + i >= text.size()) break;
    const auto b = static_cast<unsigned char>(text[pos + i]);
    // Second-byte limits rule out overlongs, surrogates and values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (i == 1) {
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (b < lo || b > hi) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += i;
  if (i != static_cast<std::size_t>(len)) return kReplacement;
  ok = true;
  return cp;
}


// One iconv descriptor per thread and direction: descriptors are not shareable
// between threads, and opening one per call costs more than the conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input; on an input unit that cannot be converted, appends
  // the replacement bytes and skips as many input bytes as skipLength says.
  template <typename SkipLength>
  std::string Run(const char* in, std::size_t inLeft, std::string_view replacement,
                  SkipLength skipLength) {
    std::string out;
    if (!Ok()) return out;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    // Bounded buffer: long inputs go through in chunks (E2BIG).
    std::vector<char> buf(std::min<std::size_t>(inLeft * 4 + 16, 64 * 1024));
    char* src = const_cast<char*>(in);
    while (inLeft > 0) {
      char* dst = buf.data();
      std::size_t outLeft = buf.size();
      const std::size_t rc = iconv(m_cd, &src, &inLeft, &dst, &outLeft);
      out.append(buf.data(), buf.size() - outLeft);
      if (rc != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut by the end of the input).
      out.append(replacement);
      const std::size_t skip = skipLength(src, inLeft);
      const std::size_t step = skip < inLeft ? skip : inLeft;
      src += step;
      inLeft -= step;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf.data();
    std::size_t outLeft = buf.size();
    iconv(m_cd, nullptr, nullptr, &dst, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    return out;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
  if (cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t pos = 0;
  bool ok = false;
  while (pos < text.size()) out += static_cast<wchar_t>(DecodeUtf8(text, pos, ok));
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = static_cast<char32_t>(text[i]);
    // Tolerate UTF-16 pairs that arrived unjoined.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      const auto lo = static_cast<char32_t>(text[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::wstring GbkToWide(std::string_view text) {
  if (text.empty()) return {};
  thread_local Converter conv("UTF-8", "CP936");
  // The replacement is a UTF-8 '?', so the result goes through one decoder.
  return Utf8ToWide(
      conv.Run(text.data(), text.size(), "?", [](const char*, std::size_t) { return std::size_t{1}; }));
}

std::string WideToGbk(std::wstring_view text) {
  if (text.empty()) return {};
  thread_local Converter conv("CP936", "UTF-8");
  const std::string utf8 = WideToUtf8(text);
  // An unmappable character is skipped whole: all of its UTF-8 bytes.
  return conv.Run(utf8.data(), utf8.size(), "?", [](const char* src, std::size_t) {
    const int n = Utf8SequenceLength(static_cast<unsigned char>(*src));
    return n == 0 ? std::size_t{1} : static_cast<std::size_t>(n);
  });
}

std::wstring Utf16ToWide(const std::uint8_t* bytes, std::size_t length, bool bigEndian) {
  std::wstring out;
  out.reserve(length / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    return bigEndian ? (char32_t{bytes[i]} << 8) | bytes[i + 1]
                     : (char32_t{bytes[i + 1]} << 8) | bytes[i];
  };
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 < length) {
        const char32_t lo = unit(i + 2);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          i += 2;
          continue;
        }
      }
      u = kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = kReplacement;
    }
    out += static_cast<wchar_t>(u);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  bool ok = false;
  while (pos < text.size()) {
    DecodeUtf8(text, pos, ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace qz::platform
