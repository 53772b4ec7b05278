// libFuzzer entry: the answers of the HTTP recognition services as the client
// reads them: the text service's JSON reduced to its label, and a batch answer
// converted to the ANSI code page.
#include <cstdlib>
#include <string>

#include "common/helpers.h"
#include "net/httpclient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string response(reinterpret_cast<const char*>(data), size);
  std::string label;
  if (!CHttpClient::ParseTextResult(response, label) && !label.empty()) std::abort();
  (void)Utf8ToAnsi(response);
  return 0;
}
