// Read-only private-profile (INI) files with the Windows reading rules:
//  - sections and keys compare case-insensitively; the first section of a name and
//    the first key of a name in it win;
//  - blanks around names and values are removed, then one pair of matching quotes
//    (' or ") around a value;
//  - lines whose first non-blank character is ';' are comments; lines without '='
//    inside a section are ignored; there are no inline comments;
//  - a missing file, section or key gives the caller's default;
//  - integers parse like the Windows integer read: optional blanks and sign, decimal
//    digits up to the first other character, wrapping at 32 bits; no digits gives 0;
//    an empty value gives the default.
// Encodings: UTF-8 with or without BOM, UTF-16 LE or BE with BOM; a file without
// BOM that is not valid UTF-8 is GBK. Nothing here ever writes a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::platform {

// Characters of the text buffer callers read values into: values are cut to one less.
inline constexpr std::size_t kProfileBufferChars = 2600;

class PrivateProfile {
 public:
  using Entry = std::pair<std::wstring, std::wstring>;

  // Parses file bytes in whatever encoding they hold.
  static PrivateProfile Parse(std::string_view bytes);
  // Reads and parses the file; nullopt when it cannot be read.
  static std::optional<PrivateProfile> Load(const std::string& pathUtf8);

  // Value of the first matching key of the first matching section, blanks and quotes
  // removed; nullopt when missing.
  std::optional<std::wstring> Find(std::wstring_view section, std::wstring_view key) const;
  // Keys and values of the first matching section, in file order (duplicates kept).
  std::vector<Entry> Entries(std::wstring_view section) const;
  // Section names in file order.
  std::vector<std::wstring> SectionNames() const;

 private:
  struct Section {
    std::wstring name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::wstring_view section) const;
  std::vector<Section> m_sections;
};

// Decodes INI file bytes by BOM, else UTF-8 when valid, else GBK.
std::wstring DecodeProfileText(std::string_view bytes);
// Integer parsing of the Windows integer read on an already trimmed value.
int ParseProfileInt(std::wstring_view value);
// Case-insensitive compare of names (ASCII letters fold; other characters as they are).
bool ProfileNameEquals(std::wstring_view a, std::wstring_view b);

// The Windows-style calls, each reading the file afresh. Any thread.
// Returns the value cut to bufferChars - 1 characters, or the default (also cut).
std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, std::size_t bufferChars,
                                     const std::string& pathUtf8);
int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::string& pathUtf8);

}  // namespace qz::platform
