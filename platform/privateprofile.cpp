#include "platform/privateprofile.h"

#include <fstream>
#include <iterator>

#include "platform/codepage.h"

namespace qz::platform {
namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring_view TrimBlanks(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::wstring_view StripQuotes(std::wstring_view s) {
  if (s.size() >= 2 && (s.front() == L'"' || s.front() == L'\'') && s.back() == s.front()) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

}  // namespace

bool ProfileNameEquals(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::wstring DecodeProfileText(std::string_view bytes) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (bytes.size() >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
    return Utf8ToWide(bytes.substr(3));
  }
  if (bytes.size() >= 2 && u[0] == 0xFF && u[1] == 0xFE) return Utf16ToWide(u + 2, bytes.size() - 2, false);
  if (bytes.size() >= 2 && u[0] == 0xFE && u[1] == 0xFF) return Utf16ToWide(u + 2, bytes.size() - 2, true);
  if (IsValidUtf8(bytes)) return Utf8ToWide(bytes);
  return GbkToWide(bytes);
}

int ParseProfileInt(std::wstring_view value) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == L'-' || value[i] == L'+')) {
    negative = value[i] == L'-';
    ++i;
  }
  std::uint32_t result = 0;
  for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
    result = result * 10u + static_cast<std::uint32_t>(value[i] - L'0');
  }
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

PrivateProfile PrivateProfile::Parse(std::string_view bytes) {
  PrivateProfile profile;
  const std::wstring text = DecodeProfileText(bytes);
  Section* current = nullptr;
  // Keys before the first section header belong to a nameless section.
  profile.m_sections.push_back(Section{});
  current = &profile.m_sections.back();
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = TrimBlanks(std::wstring_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == L';') continue;
    if (line.front() == L'[') {
      const auto close = line.rfind(L']');
      if (close == std::wstring_view::npos) continue;  // not a header: junk
      profile.m_sections.push_back(Section{std::wstring(TrimBlanks(line.substr(1, close - 1))), {}});
      current = &profile.m_sections.back();
      continue;
    }
    const auto eq = line.find(L'=');
    if (eq == std::wstring_view::npos) continue;
    current->entries.emplace_back(std::wstring(TrimBlanks(line.substr(0, eq))),
                                  std::wstring(StripQuotes(TrimBlanks(line.substr(eq + 1)))));
  }
  return profile;
}

std::optional<PrivateProfile> PrivateProfile::Load(const std::string& pathUtf8) {
  std::ifstream in(pathUtf8, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return Parse(bytes);
}

const PrivateProfile::Section* PrivateProfile::FindSection(std::wstring_view section) const {
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    // The nameless leading section is only reachable by an empty name.
    if (ProfileNameEquals(m_sections[i].name, section) && (i > 0 || section.empty())) {
      return &m_sections[i];
    }
  }
  return nullptr;
}

std::optional<std::wstring> PrivateProfile::Find(std::wstring_view section,
                                                 std::wstring_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  for (const auto& [name, value] : s->entries) {
    if (ProfileNameEquals(name, key)) return value;
  }
  return std::nullopt;
}

std::vector<PrivateProfile::Entry> PrivateProfile::Entries(std::wstring_view section) const {
  const Section* s = FindSection(section);
  return s == nullptr ? std::vector<Entry>{} : s->entries;
}

std::vector<std::wstring> PrivateProfile::SectionNames() const {
  std::vector<std::wstring> names;
  for (std::size_t i = 1; i < m_sections.size(); ++i) names.push_back(m_sections[i].name);
  return names;
}

std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::size_t bufferChars,
                                     const std::string& pathUtf8) {
  std::wstring value(defaultValue);
  if (auto profile = PrivateProfile::Load(pathUtf8)) {
    if (auto found = profile->Find(section, key)) value = std::move(*found);
  }
  const std::size_t limit = bufferChars == 0 ? 0 : bufferChars - 1;
  if (value.size() > limit) value.resize(limit);
  return value;
}

int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::string& pathUtf8) {
  const auto profile = PrivateProfile::Load(pathUtf8);
  if (!profile) return defaultValue;
  const auto found = profile->Find(section, key);
  if (!found || found->empty()) return defaultValue;
  return ParseProfileInt(*found);
}

}  // namespace qz::platform
