// Text conversions between the encodings the system meets: UTF-8 (Linux's own),
// wide text (wchar_t, one code point per unit) and GBK, the classroom PCs' "ANSI"
// code page, whatever the process locale says.
//
// Every function is thread safe and keeps no state visible to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::platform {

// Invalid or truncated UTF-8 sequences become U+FFFD, as the Windows UTF-8 decoder does.
std::wstring Utf8ToWide(std::string_view text);
// Unpaired surrogates and values outside Unicode become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// GBK (code page 936) to wide; a byte sequence that is not GBK becomes '?'.
std::wstring GbkToWide(std::string_view text);
// Wide to GBK; a character GBK cannot hold becomes '?'.
std::string WideToGbk(std::wstring_view text);

// UTF-16 bytes (no byte-order mark) to wide; surrogate pairs are joined, unpaired
// surrogates become U+FFFD and an odd last byte is ignored.
std::wstring Utf16ToWide(const std::uint8_t* bytes, std::size_t length, bool bigEndian);

// Appends one code point as UTF-8; surrogates and values outside Unicode become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace qz::platform
