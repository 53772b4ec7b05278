#include "common/log.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/log4cplus.h>

#include <memory>

log4cplus::Logger g_Logger;

namespace qz::detail {
std::atomic<bool> g_logReady{false};
}

namespace {
constexpr long kMaxFileSize = 209715200;  // 200 MiB
constexpr int kMaxBackups = 50;
}  // namespace

void InitLog(const std::string& fileName, bool console, bool internalDebug, int level,
             const std::string& pattern) {
  log4cplus::initialize();
  log4cplus::helpers::LogLog::getLogLog()->setInternalDebugging(internalDebug);
  log4cplus::Logger root = log4cplus::Logger::getRoot();

  log4cplus::SharedAppenderPtr file(new log4cplus::RollingFileAppender(
      fileName, kMaxFileSize, kMaxBackups, /*immediateFlush=*/true, /*createDirs=*/false));
  file->setLayout(std::make_unique<log4cplus::PatternLayout>(pattern));
  root.addAppender(file);

  if (console) {
    log4cplus::SharedAppenderPtr out(
        new log4cplus::ConsoleAppender(/*logToStdErr=*/false, /*immediateFlush=*/false));
    out->setLayout(std::make_unique<log4cplus::PatternLayout>(pattern));
    root.addAppender(out);
  }
  root.setLogLevel(level);
  g_Logger = GetLogger("log");
  qz::detail::g_logReady.store(true, std::memory_order_release);
}

log4cplus::Logger GetLogger(const std::string& name) { return log4cplus::Logger::getInstance(name); }

log4cplus::Logger GetRootLogger() { return log4cplus::Logger::getRoot(); }

void ShutdownLog() {
  qz::detail::g_logReady.store(false, std::memory_order_release);
  GetRootLogger().shutdown();
}
