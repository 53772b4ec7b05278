// A text file that knows its encoding: the byte-order mark found when the file is
// opened picks UTF-8, UTF-16 LE, UTF-16 BE or ANSI (GBK) lines, read into wide strings.
// Writing is the base class's. One thread at a time, like its base.
#pragma once

#include <cstdio>
#include <string>

#include "platform/stdiofile.h"

class CStdioFileEx : public CStdioFile {
 public:
  enum Encoding : int {
    kUtf8 = 0,              // "UTF8": EF BB BF
    kUnicode = 1,           // "UNICODE": FF FE
    kUnicodeBigEndian = 2,  // "UNICODE big endian": FE FF
    kAnsi = 3,              // "ANSI": anything else
    kFileError = 4,         // "FILEERROR": cannot be opened for reading
  };
  // Longest piece of a line one ReadString returns, in bytes (UTF-8) or units (UTF-16).
  static constexpr std::size_t kMaxLinePiece = 1024;

  CStdioFileEx() = default;
  // Adopts an open stream; the encoding comes from the file behind it.
  explicit CStdioFileEx(std::FILE* stream);
  CStdioFileEx(const std::wstring& path, unsigned flags);
  ~CStdioFileEx() override = default;

  bool Open(const std::wstring& path, unsigned flags, int* error = nullptr) override;
  // One line, its line break included (ANSI lines always end in "\r\n"); a last line
  // without a break comes back as it is. False at the end of the file or on FILEERROR.
  bool ReadString(std::wstring& line) override;
  using CStdioFile::ReadString;

  int GetEncoding() const { return m_nEncoding; }
  std::wstring GetEncodingName() const { return EncodingName(m_nEncoding); }
  static std::wstring EncodingName(int encoding);
  static int DetectEncoding(const std::wstring& path);
  // Detects the encoding; when reading, binary type for UTF-8/UTF-16 and text type for
  // ANSI; always adds share-deny-none. Returns the adjusted flags (also left in flags).
  static unsigned AdjustOpenFlags(const std::wstring& path, unsigned& flags, int& encoding);
  // UTF-8 to wide; nullptr gives "".
  static std::wstring Utf8ToString(const char* text);

 private:
  bool ReadUtf8Line(std::wstring& line);
  bool ReadUnicodeLine(std::wstring& line);
  bool ReadAnsiLine(std::wstring& line);
  bool SkipMarkAtStart(long markLength);
  void ReportFileError() const;

  int m_nEncoding = kAnsi;
};
