// libFuzzer entry: everything the recognition service sends. The first byte picks
// the parser and seeds the chunking: the reply splitter (cut into chunks, with a
// small cap so the cut-back path is reached), the reply JSON with its task
// routing, and the sign masking of what goes into the log.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "net/recgtext.h"

namespace {

bool Splitter(const std::uint8_t* data, std::size_t size, std::uint8_t seed) {
  constexpr std::size_t kCap = 4096;
  CRecgFrameSplitter splitter(kCap);
  std::string whole;
  std::size_t replies = 0;
  bool ok = true;
  qzfuzz::ForEachChunk(data, size, seed, [&](const std::uint8_t* chunk, std::size_t length) {
    whole.append(qzfuzz::AsText(chunk, length));
    for (const std::string& reply : splitter.Feed(qzfuzz::AsText(chunk, length))) {
      ++replies;
      // A reply is text between the markers: it never holds the closing one.
      if (reply.find("%%%") != std::string::npos) ok = false;
    }
    // Waiting text is cut back once it passes the cap (by at most one chunk).
    if (splitter.Pending().size() > kCap + length) ok = false;
  });
  // Never more replies than closing markers.
  std::size_t closers = 0;
  for (std::size_t at = whole.find("%%%"); at != std::string::npos; at = whole.find("%%%", at + 3)) ++closers;
  return ok && replies <= closers;
}

bool Reply(std::string_view text) {
  tagRecgReply reply;
  if (!ParseRecgReply(text, reply)) return true;
  std::string key;
  std::string value;
  if (SplitRecgTask(reply.task, key, value)) {
    const int number = ParseTaskNumber(value);
    if (number < 0) return false;
    if (number > 0 && value.find_first_not_of("0123456789") != std::string::npos) return false;
  }
  std::string content;
  std::string errorAt;
  ExtractOutputContent(text, content, errorAt);
  return errorAt.size() <= 64;
}

bool Masking(std::string_view text, std::uint8_t seed) {
  // The known sign is a slice of the input itself, so it really occurs.
  const std::size_t length = 8 + seed % 24;
  if (text.size() < length) return true;
  const std::string sign(text.substr(text.size() - length));
  const std::string masked = MaskSignText(text, sign);
  // The mask is "***": a sign made of stars could reappear from it.
  if (sign.find('*') != std::string::npos) return true;
  return masked.find(sign) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t seed = data[0];
  const std::uint8_t* rest = data + 1;
  const std::size_t n = size - 1;
  bool ok = true;
  switch (seed % 3) {
    case 0:
      ok = Splitter(rest, n, seed);
      break;
    case 1:
      ok = Reply(qzfuzz::AsText(rest, n));
      break;
    default:
      ok = Masking(qzfuzz::AsText(rest, n), seed);
      break;
  }
  if (!ok) std::abort();
  return 0;
}
