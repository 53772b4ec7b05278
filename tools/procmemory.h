// The resident memory of this process, for tests that bound what peers can make
// the server hold. Sanitizer builds keep freed memory in quarantine and shadow
// every byte, so such bounds are only meaningful in a plain build.
#pragma once

#include <unistd.h>

#include <fstream>

namespace procmemory {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Resident set size in KiB from /proc/self/statm; -1 when unreadable.
inline long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long total = 0;
  long resident = -1;
  if (!(in >> total >> resident)) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace procmemory
