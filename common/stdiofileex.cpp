#include "common/stdiofileex.h"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "common/helpers.h"
#include "common/log.h"
#include "platform/codepage.h"

CStdioFileEx::CStdioFileEx(std::FILE* stream) : CStdioFile(stream) {
  // The stream's file name, as the file system knows it.
  std::string name;
  if (stream != nullptr) {
    std::vector<char> buf(4096);
    const std::string link = "/proc/self/fd/" + std::to_string(::fileno(stream));
    const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n > 0) name.assign(buf.data(), static_cast<std::size_t>(n));
  }
  m_strPath = Utf8ToWide(name);
  m_nEncoding = DetectEncoding(m_strPath);
}

CStdioFileEx::CStdioFileEx(const std::wstring& path, unsigned flags) { Open(path, flags); }

bool CStdioFileEx::Open(const std::wstring& path, unsigned flags, int* error) {
  AdjustOpenFlags(path, flags, m_nEncoding);
  return CStdioFile::Open(path, flags, error);
}

std::wstring CStdioFileEx::EncodingName(int encoding) {
  switch (encoding) {
    case kUtf8: return L"UTF8";
    case kUnicode: return L"UNICODE";
    case kUnicodeBigEndian: return L"UNICODE big endian";
    case kAnsi: return L"ANSI";
    case kFileError: return L"FILEERROR";
    default: return L"";
  }
}

int CStdioFileEx::DetectEncoding(const std::wstring& path) {
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  if (!in) return kFileError;
  unsigned char mark[3] = {};
  in.read(reinterpret_cast<char*>(mark), 3);
  const auto got = in.gcount();
  if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return kUtf8;
  if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) return kUnicode;
  if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) return kUnicodeBigEndian;
  return kAnsi;
}

unsigned CStdioFileEx::AdjustOpenFlags(const std::wstring& path, unsigned& flags, int& encoding) {
  encoding = DetectEncoding(path);
  const unsigned access = flags & 3u;
  if (access == modeRead || access == modeReadWrite) {
    if (encoding == kUtf8 || encoding == kUnicode || encoding == kUnicodeBigEndian) {
      flags = (flags | typeBinary) & ~static_cast<unsigned>(typeText);
    } else if (encoding == kAnsi) {
      flags = (flags | typeText) & ~static_cast<unsigned>(typeBinary);
    }
  }
  flags |= shareDenyNone;
  return flags;
}

std::wstring CStdioFileEx::Utf8ToString(const char* text) {
  return text == nullptr ? std::wstring() : qz::platform::Utf8ToWide(text);
}

bool CStdioFileEx::ReadString(std::wstring& line) {
  switch (m_nEncoding) {
    case kUtf8: return ReadUtf8Line(line);
    case kUnicode:
    case kUnicodeBigEndian: return ReadUnicodeLine(line);
    case kAnsi: return ReadAnsiLine(line);
    default: return false;
  }
}

void CStdioFileEx::ReportFileError() const {
  QZLOG("操作文件" << WideToUtf8(m_strPath) << "时发生异常!");
}

bool CStdioFileEx::SkipMarkAtStart(long markLength) {
  if (m_pStream != nullptr && GetPosition() == 0) return Seek(markLength, begin) >= 0;
  return m_pStream != nullptr;
}

bool CStdioFileEx::ReadUtf8Line(std::wstring& line) {
  line.clear();
  if (!SkipMarkAtStart(3)) return false;
  std::string bytes;
  int c = 0;
  // Byte by byte up to LF: a line break is found wherever it starts.
  while (bytes.size() < kMaxLinePiece && (c = std::fgetc(m_pStream)) != EOF) {
    bytes += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (std::ferror(m_pStream)) {
    ReportFileError();
    return false;
  }
  if (bytes.empty()) return false;
  if (bytes.size() == kMaxLinePiece && bytes.back() != '\n') {
    // Never cut a character in two: a sequence started in the last three bytes and not
    // finished goes back to the stream for the next piece.
    for (std::size_t back = 1; back <= 3 && back < bytes.size(); ++back) {
      const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
      const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (need > back) {
        Seek(-static_cast<std::int64_t>(back), current);
        bytes.resize(bytes.size() - back);
      }
      break;
    }
  }
  line = Utf8ToString(bytes.c_str());
  return true;
}

bool CStdioFileEx::ReadUnicodeLine(std::wstring& line) {
  line.clear();
  if (!SkipMarkAtStart(2)) return false;
  const bool bigEndian = m_nEncoding == kUnicodeBigEndian;
  std::string units;  // little-endian code units
  std::size_t count = 0;
  unsigned char pair[2];
  // Unit by unit up to LF; an odd byte at the end of the file is no character.
  while (count < kMaxLinePiece && std::fread(pair, 1, 2, m_pStream) == 2) {
    const unsigned unit = bigEndian ? (pair[0] << 8) | pair[1] : (pair[1] << 8) | pair[0];
    units += static_cast<char>(unit & 0xFF);
    units += static_cast<char>(unit >> 8);
    ++count;
    if (unit == 0x000A) break;
  }
  if (std::ferror(m_pStream)) {
    ReportFileError();
    return false;
  }
  if (count == 0) return false;
  if (count == kMaxLinePiece) {
    // Keep a surrogate pair together: a trailing high surrogate waits for the next piece.
    const unsigned last = static_cast<unsigned char>(units[units.size() - 2]) |
                          (static_cast<unsigned char>(units.back()) << 8);
    if (last >= 0xD800 && last <= 0xDBFF && count > 1) {
      Seek(-2, current);
      units.resize(units.size() - 2);
    }
  }
  line = qz::platform::Utf16ToWide(reinterpret_cast<const std::uint8_t*>(units.data()),
                                   units.size(), false);
  return true;
}

bool CStdioFileEx::ReadAnsiLine(std::wstring& line) {
  const bool ok = CStdioFile::ReadString(line);
  line += L"\r\n";
  return ok;
}
