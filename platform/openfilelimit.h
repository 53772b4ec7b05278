// The process's open-file limit. A server with many idle peers runs out of
// descriptors under the usual soft limit of 1024 long before the machine does.
#pragma once

#include <cstdint>

struct tagOpenFileLimit {
  std::uint64_t nBefore = 0;  // soft limit found
  std::uint64_t nAfter = 0;   // soft limit now
  std::uint64_t nHard = 0;
  bool bRaised = false;       // the soft limit was below the hard one and was raised
  int nError = 0;             // errno of a failed query or change, 0 otherwise
};

// Raises the soft limit on open files to the hard limit. Start-up, before threads
// open descriptors (any thread is safe, the limit is process-wide).
tagOpenFileLimit RaiseOpenFileLimit();
