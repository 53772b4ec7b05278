// A small buffered file in the manner of the desktop class library's CStdioFile:
// open flags with that library's values, byte reads and writes, seeking, and text
// lines. Text lines of this base are GBK ("ANSI") bytes; Linux has no text-mode
// translation, so the base drops the CR of a CR LF itself when it reads in text mode.
//
// Owns its stream (closed by Close or the destructor); not copyable. One thread at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CStdioFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

  CStdioFile() = default;
  // Adopts an open stream (and closes it when done).
  explicit CStdioFile(std::FILE* stream) : m_pStream(stream) {}
  // Opens at once; IsOpen() tells whether that worked.
  CStdioFile(const std::wstring& path, unsigned flags) { CStdioFile::Open(path, flags); }
  virtual ~CStdioFile();
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;

  // Opens the file; on failure returns false and, when given, stores errno in *error.
  virtual bool Open(const std::wstring& path, unsigned flags, int* error = nullptr);
  // One line without its line break, converted from GBK; false at the end of the file.
  virtual bool ReadString(std::wstring& line);
  // One line without its line break, bytes as they are; false at the end of the file.
  bool ReadString(std::string& line);
  // Writes the text as GBK.
  void WriteString(const std::wstring& text);

  std::size_t Read(void* buffer, std::size_t count);
  bool Write(const void* buffer, std::size_t count);
  // New position, or -1 on failure.
  std::int64_t Seek(std::int64_t offset, SeekPosition from);
  std::int64_t GetPosition() const;
  void Close();

  bool IsOpen() const { return m_pStream != nullptr; }
  bool IsTextMode() const { return m_bText; }
  const std::wstring& GetFilePath() const { return m_strPath; }
  std::FILE* GetStream() const { return m_pStream; }

 protected:
  std::FILE* m_pStream = nullptr;
  std::wstring m_strPath;
  bool m_bText = true;
};
