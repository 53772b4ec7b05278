#include "app/boardsweep.h"

#include <chrono>

#include "common/uiexecutor.h"
#include "net/meetingregistry.h"

using namespace std::chrono_literals;

namespace {
constexpr auto kBoardSweepPeriod = 60000ms;
}  // namespace

void CBoardSweep::Start() {
  m_ui.AssertCurrent();
  m_thread.Start([this] {
    SweepOnce();
    return CPeriodicWorker::Millis(kBoardSweepPeriod);
  });
}

void CBoardSweep::Stop() {
  m_ui.AssertCurrent();
  m_thread.Stop();
}

int CBoardSweep::SweepOnce() {
  // Records leave the registry here; whoever still holds one (a posted event, a
  // data client, a dialog's copy) keeps it valid until it lets go.
  const int removed = m_meetings.SweepBoards();
  for (int i = 0; i < removed; ++i) {
    m_ui.PostTask([this] { m_removed(); });
  }
  return removed;
}
