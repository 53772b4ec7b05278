#include "platform/openfilelimit.h"

#include <sys/resource.h>

#include <cerrno>

tagOpenFileLimit RaiseOpenFileLimit() {
  tagOpenFileLimit result;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    result.nError = errno;
    return result;
  }
  result.nBefore = result.nAfter = limit.rlim_cur;
  result.nHard = limit.rlim_max;
  if (limit.rlim_cur >= limit.rlim_max) {
    return result;
  }
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    result.nError = errno;
    return result;
  }
  result.nAfter = limit.rlim_cur;
  result.bRaised = true;
  return result;
}
