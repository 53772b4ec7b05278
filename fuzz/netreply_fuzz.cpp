// libFuzzer entry: a board's answer to the network settings query, straight into
// the reply parser the set-up dialog uses. The first byte picks the reply code
// (the settings answer or another) and whether the record is as large as the
// device layer's or exactly the body's size; the body sits in a buffer of just
// the bytes the parser may read, so a read past them is caught.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "device/kmtdapplib.h"
#include "dialogs/boardsetcommands.h"
#include "fuzz/netreplycheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int code = (data[0] & 1) != 0 ? CBoardSetCommands::kReplyNetSettings : data[0] >> 1;
  const int length = static_cast<int>(size - 1);
  const int capacity = (data[0] & 2) != 0 ? QZCmdReply::kBodyMax : length;
  const std::vector<std::uint8_t> body(data + 1, data + 1 + std::min(length, capacity));
  if (!qzfuzz::NetReplyHolds(code, body.data(), length, capacity)) std::abort();
  return 0;
}
