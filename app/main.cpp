// qzlocalserver: the classroom local server.
#include <csignal>
#include <memory>

#include "app/eventloop.h"
#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"
#include "app/signalwatcher.h"
#include "common/log.h"
#include "platform/instancelock.h"

namespace {
constexpr const char* kInstanceName = "QZLocalServerClassApp";
}  // namespace

int main() {
  // Before any thread exists, so that every thread inherits the blocked mask
  // and the signals only reach the watcher.
  CSignalWatcher signals({SIGINT, SIGTERM});
  // A peer or a reader that went away is an error to handle where it happens,
  // never a reason for the server to die (Windows has no such signal).
  std::signal(SIGPIPE, SIG_IGN);

  CInstanceLock instance(kInstanceName);
  const CInstanceLock::Result lock = instance.Acquire();
  // Another instance runs: leave at once, without a word.
  if (lock == CInstanceLock::Result::kBusy) return 0;

  // Headless: this thread is the UI thread and runs the hub's queue. A desktop
  // build runs the queue from the toolkit's main thread instead.
  CEventLoop loop;
  CHeadlessUi ui;
  auto hub = std::make_unique<CQZLocalServerDlg>(loop, ui);
  hub->OnInitDialog();
  if (lock == CInstanceLock::Result::kFailed) {
    // Run anyway, as the desktop program did when its mutex could not be made.
    QZLOG("Warning==>Instance lock failed:" << instance.Path() << " errno " << instance.LastError());
  }

  // SIGINT and SIGTERM end the program like the tray's exit item.
  CQZLocalServerDlg* target = hub.get();
  signals.Start([target](int) { target->QuitApp(); });
  loop.Run();
  signals.Stop();

  hub->OnDestroy();
  hub.reset();
  return 0;
}
