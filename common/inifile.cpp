#include "common/inifile.h"

#include <fstream>

#include "common/helpers.h"
#include "platform/privateprofile.h"

namespace pf = qz::platform;

bool CIniFile::FileExists(const std::wstring& path) {
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  return static_cast<bool>(in);
}

int CIniFile::GetInt(const std::wstring& section, const std::wstring& key) const {
  return pf::GetPrivateProfileInt(section, key, 0, WideToUtf8(m_strPath));
}

void CIniFile::GetString(const std::wstring& section, const std::wstring& key,
                         std::wstring& out) const {
  out = pf::GetPrivateProfileString(section, key, L"", pf::kProfileBufferChars,
                                    WideToUtf8(m_strPath));
}

std::vector<std::pair<std::wstring, std::wstring>> CIniFile::GetSectionEntries(
    const std::wstring& section) const {
  auto profile = pf::PrivateProfile::Load(WideToUtf8(m_strPath));
  if (!profile) return {};
  auto entries = profile->Entries(section);
  for (auto& entry : entries) {
    if (entry.second.size() > pf::kProfileBufferChars - 1) {
      entry.second.resize(pf::kProfileBufferChars - 1);
    }
  }
  return entries;
}

int CIniFile::GetSectionNames(std::vector<std::wstring>& names) const {
  names.clear();
  const auto profile = pf::PrivateProfile::Load(WideToUtf8(m_strPath));
  if (!profile) return 0;
  // The list must fit the buffer with its final terminator.
  const std::size_t capacity =
      static_cast<std::size_t>(m_nMaxSections) * static_cast<std::size_t>(m_nMaxSectionLen);
  std::size_t used = 0;
  for (const auto& name : profile->SectionNames()) {
    if (used + name.size() + 1 > capacity) break;
    used += name.size() + 1;
    names.push_back(name);
  }
  return static_cast<int>(used);
}
