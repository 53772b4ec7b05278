// The one process-wide log, "main.log". Every statement goes through QZLOG, which
// builds its text only when the logger is set up and enabled for the debug level.
#pragma once

#include <atomic>
#include <string>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

extern log4cplus::Logger g_Logger;

namespace qz::detail {
// Set by InitLog, cleared by ShutdownLog: statements outside that window are lost,
// as they would be with no appender, instead of touching an unset logger.
extern std::atomic<bool> g_logReady;
}  // namespace qz::detail

// Sets up log4cplus: the rolling file appender (200 MiB x 50, flushed after every
// entry), an optional console appender, internal debugging and the root level.
// UI thread only, before any other thread logs.
void InitLog(const std::string& fileName, bool console, bool internalDebug, int level,
             const std::string& pattern);
// log4cplus's logger of that name. Any thread.
log4cplus::Logger GetLogger(const std::string& name);
log4cplus::Logger GetRootLogger();
// Closes and removes every appender. UI thread only, after every other thread stopped logging.
void ShutdownLog();

// Usage: QZLOG("WFServer Start:" << port);
#define QZLOG(text)                                                   \
  do {                                                                \
    if (::qz::detail::g_logReady.load(std::memory_order_acquire)) {   \
      LOG4CPLUS_DEBUG(g_Logger, text);                                \
    }                                                                 \
  } while (0)
