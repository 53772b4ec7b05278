// libFuzzer entry: INI file bytes in any encoding through the code-page detection
// and the private-profile reader, then every section and value read back the way
// the configuration reads them.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "platform/codepage.h"
#include "platform/privateprofile.h"

using qz::platform::PrivateProfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = qzfuzz::AsText(data, size);
  (void)qz::platform::WideToUtf8(qz::platform::DecodeProfileText(bytes));
  const PrivateProfile profile = PrivateProfile::Parse(bytes);
  for (const std::wstring& section : profile.SectionNames()) {
    for (const auto& [key, value] : profile.Entries(section)) {
      // Every key listed can be looked up.
      if (!key.empty() && !profile.Find(section, key)) std::abort();
      (void)qz::platform::ParseProfileInt(value);
      (void)qz::platform::WideToGbk(value);
    }
  }
  return 0;
}
