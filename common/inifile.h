// Thin accessor over the private-profile reading of one INI file (platform layer).
// The program never writes the file, so there are no write operations.
// Not thread safe: one owner (the configuration object, UI thread at start-up).
#pragma once

#include <string>
#include <utility>
#include <vector>

class CIniFile {
 public:
  CIniFile() = default;
  explicit CIniFile(std::wstring path) : m_strPath(std::move(path)) {}
  virtual ~CIniFile() = default;

  void SetFileName(const std::wstring& path) { m_strPath = path; }
  const std::wstring& GetFileName() const { return m_strPath; }

  // Whether the file can be opened for reading.
  static bool FileExists(const std::wstring& path);

  // Integer value, 0 when missing (Windows integer read rules).
  int GetInt(const std::wstring& section, const std::wstring& key) const;
  // Text value into out, "" when missing; cut to 2599 characters.
  void GetString(const std::wstring& section, const std::wstring& key, std::wstring& out) const;
  // Keys and values of the first section of that name, in file order; each value cut
  // like GetString. Lets numbered keys be walked without one lookup per number.
  std::vector<std::pair<std::wstring, std::wstring>> GetSectionEntries(
      const std::wstring& section) const;
  // Empties the list, appends the section names (at most the buffer of 512 names of up
  // to 33 characters holds) and returns the characters the list takes, terminators
  // included.
  int GetSectionNames(std::vector<std::wstring>& names) const;

 private:
  std::wstring m_strPath;
  int m_nMaxSections = 512;
  int m_nMaxSectionLen = 33;
};
