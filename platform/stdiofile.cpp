#include "platform/stdiofile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"

CStdioFile::~CStdioFile() { Close(); }

bool CStdioFile::Open(const std::wstring& path, unsigned flags, int* error) {
  Close();
  int oflags = O_CLOEXEC;
  const char* mode = "rb";
  switch (flags & 3u) {
    case modeWrite:
      oflags |= O_WRONLY;
      mode = "wb";
      break;
    case modeReadWrite:
      oflags |= O_RDWR;
      mode = "r+b";
      break;
    default:
      oflags |= O_RDONLY;
      break;
  }
  if ((flags & modeCreate) != 0) {
    oflags |= O_CREAT;
    if ((flags & modeNoTruncate) == 0) oflags |= O_TRUNC;
  }
  const int fd = ::open(qz::platform::WideToUtf8(path).c_str(), oflags, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  m_pStream = ::fdopen(fd, mode);
  if (m_pStream == nullptr) {
    if (error != nullptr) *error = errno;
    ::close(fd);
    return false;
  }
  m_strPath = path;
  m_bText = (flags & typeBinary) == 0;
  return true;
}

bool CStdioFile::ReadString(std::string& line) {
  line.clear();
  if (m_pStream == nullptr) return false;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(m_pStream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (m_bText && c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool CStdioFile::ReadString(std::wstring& line) {
  std::string bytes;
  const bool ok = ReadString(bytes);
  line = qz::platform::GbkToWide(bytes);
  return ok;
}

void CStdioFile::WriteString(const std::wstring& text) {
  const std::string bytes = qz::platform::WideToGbk(text);
  Write(bytes.data(), bytes.size());
}

std::size_t CStdioFile::Read(void* buffer, std::size_t count) {
  return m_pStream == nullptr ? 0 : std::fread(buffer, 1, count, m_pStream);
}

bool CStdioFile::Write(const void* buffer, std::size_t count) {
  return m_pStream != nullptr && std::fwrite(buffer, 1, count, m_pStream) == count;
}

std::int64_t CStdioFile::Seek(std::int64_t offset, SeekPosition from) {
  if (m_pStream == nullptr || ::fseeko(m_pStream, offset, from) != 0) return -1;
  return GetPosition();
}

std::int64_t CStdioFile::GetPosition() const {
  return m_pStream == nullptr ? -1 : static_cast<std::int64_t>(::ftello(m_pStream));
}

void CStdioFile::Close() {
  if (m_pStream != nullptr) {
    std::fclose(m_pStream);
    m_pStream = nullptr;
  }
}
