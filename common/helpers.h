// Small shared helpers: code-page conversions, hexadecimal text, byte order,
// string handling, numbers, clocks, geometry.
//
// "ANSI" here is GBK (code page 936) whatever the locale: board and work-client
// texts are GBK. Narrow texts are protocol texts; wide texts (std::wstring) are
// settings, paths and user-interface texts. Every helper is thread safe; none keeps
// state except TickMillis (see there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Encodings ---------------------------------------------------------------
// Unmappable characters become '?' on the way into GBK; invalid UTF-8 becomes U+FFFD
// on the way out of it. Empty input gives empty output.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::wstring AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
// The UTF-16 code units of a wide text: a character above U+FFFF becomes its
// surrogate pair. Operator texts are counted and sent to boards in these units.
std::u16string WideToUtf16(std::wstring_view wide);

// ---- Hexadecimal text --------------------------------------------------------
// Two lower-case digits per byte; length 0 gives "".
std::string BytesToHex(const std::uint8_t* bytes, std::size_t length);
std::string BytesToHex(std::string_view bytes);
// Two upper-case digits per byte.
std::string BytesToHexUpper(const std::uint8_t* bytes, std::size_t length);
// Four lower-case digits, high byte first.
std::string WordToHex(std::uint16_t value);
// Turns pairs of hex digits (either case) into bytes; `out` must hold text.size() / 2
// bytes. Returns the number of characters consumed (text.size()); a text of odd
// length or with any non-hexadecimal character converts to nothing and returns 0.
std::size_t HexToBytes(std::string_view text, std::uint8_t* out);
// The same into a vector; empty for odd or non-hexadecimal text.
std::vector<std::uint8_t> HexToBytes(std::string_view text);
// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigit(char c);
// Optional leading '-', then hex digits (either case). A bad character gives -1;
// "" and "-" give 0. Values beyond 32 bits wrap (modulo 2^32), never overflow.
int HexToInt(std::string_view text);

// ---- Byte order (unaligned byte pointers) ------------------------------------
// Only the low eight bits of each argument count.
int JoinBytesLE(int low, int high);
int JoinBytesBE(int high, int low);
std::uint16_t LoadLE16(const std::uint8_t* bytes);
std::uint32_t LoadLE32(const std::uint8_t* bytes);
void StoreLE16(std::uint16_t value, std::uint8_t* out);
void StoreLE32(std::uint32_t value, std::uint8_t* out);
void StoreBE32(std::uint32_t value, std::uint8_t* out);

// ---- Strings -----------------------------------------------------------------
// Replaces every occurrence, resuming right after each inserted replacement, so a
// replacement that contains the searched text never loops. An empty search does nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);
// CR LF, CR and LF become blanks, then one pass turns each pair of blanks into one.
void FlattenLines(std::string& text);
// Pieces between separators, empty ones included: n separators give n + 1 pieces
// and "" gives one empty piece. An empty separator gives the whole text.
std::vector<std::string> SplitByString(std::string_view text, std::string_view separator);
// Twin that resumes one character after each match, so overlapping matches count.
std::vector<std::string> SplitByStringOverlap(std::string_view text, std::string_view separator);
// False for an empty text or a pattern longer than the text.
bool StartsWith(std::string_view text, std::string_view pattern);
bool EndsWith(std::string_view text, std::string_view pattern);
// Copies trimmed of white space (space, tab, CR, LF, VT, FF).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// In place: removes every character of `chars` from both ends.
void TrimChars(std::string& text, std::string_view chars);
// Wide twins used on settings.
std::wstring TrimW(std::wstring_view text);

// ---- Numbers -----------------------------------------------------------------
std::string IntToString(int value);
// Default stream format, 6 significant digits: 0.5, 1e+07, 3.14159.
std::string FloatToString(float value);

// ---- Clocks ------------------------------------------------------------------
// Signed 32-bit milliseconds that start near the tick count and then follow the wall
// clock (so setting the clock back moves it back). The first call, from any thread,
// fixes the anchors once; any thread.
std::int32_t TickMillis();
// Milliseconds since 1970-01-01 UTC. Any thread.
std::int64_t EpochMillis();

namespace qz::detail {
// TickMillis's rule from explicit anchors and a wall time in ms since 1601.
std::int32_t TickMillisFrom(std::uint32_t anchorTick, std::int64_t anchorMillis1601,
                            std::int64_t nowMillis1601);
}  // namespace qz::detail

// ---- Geometry and units ------------------------------------------------------
// Degrees in (-180, 180] of the segment from (x1, y1) to (x2, y2).
float SegmentAngle(int x1, int y1, int x2, int y2);
float MmToPixel(float millimetres, float dpi);
float InchToMm(float inches);
float PixelToMm(float pixels, float dpi);
