// libFuzzer entry: arbitrary chunks through the frame receiver and the decoders.
#include <cstdlib>

#include "fuzz/msgfuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!qzfuzz::RunCase(data, size)) std::abort();
  return 0;
}
