#include "app/signalwatcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
sigset_t MakeSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  return set;
}
}  // namespace

CSignalWatcher::CSignalWatcher(std::initializer_list<int> signals) {
  sigset_t set = MakeSet(signals);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  m_stopFd = ::eventfd(0, EFD_CLOEXEC);
  if (m_signalFd < 0 || m_stopFd < 0) {
    // Nobody could read them: blocked, the signals would be lost for good.
    // Unblocked, they at least end the process as they do by default.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

CSignalWatcher::~CSignalWatcher() {
  Stop();
  if (m_signalFd >= 0) ::close(m_signalFd);
  if (m_stopFd >= 0) ::close(m_stopFd);
}

bool CSignalWatcher::Start(Handler handler) {
  if (m_signalFd < 0 || m_stopFd < 0 || m_thread.joinable()) return false;
  m_thread = std::thread([this, handler = std::move(handler)]() mutable { Loop(std::move(handler)); });
  return true;
}

void CSignalWatcher::Stop() {
  if (!m_thread.joinable()) return;
  const std::uint64_t one = 1;
  ssize_t n;
  do {
    n = ::write(m_stopFd, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
  m_thread.join();
}

void CSignalWatcher::Loop(Handler handler) {
  pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
  while (true) {
    const int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) {
      std::uint64_t count;
      (void)!::read(m_stopFd, &count, sizeof count);  // re-arms for a later Start
      return;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      const ssize_t n = ::read(m_signalFd, &info, sizeof info);
      if (n == static_cast<ssize_t>(sizeof info)) handler(static_cast<int>(info.ssi_signo));
    }
  }
}
