// qzlocalserver: the classroom local server.
#include <csignal>
#include <memory>

#include "app/eventloop.h"
#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"
#include "app/signalwatcher.h"
#include "common/log.h"
#include "dialogs/desktopapp.h"
#include "platform/instancelock.h"
#include "platform/openfilelimit.h"

namespace {
constexpr const char* kInstanceName = "QZLocalServerClassApp";
}  // namespace

int main(int argc, char** argv) {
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

  // Idle peers must not lock real ones out under the usual limit of 1024 files.
  const tagOpenFileLimit files = RaiseOpenFileLimit();

  // With a display this thread is the toolkit's main thread and drains the
  // hub's queue from there; headless it runs the queue itself.
  CEventLoop loop;
  std::unique_ptr<CDesktopApp> desktop;
  if (CDesktopApp::WantsDesktop()) desktop = std::make_unique<CDesktopApp>(argc, argv, loop);
  CHeadlessUi headless;
  IHubUi& ui = desktop ? static_cast<IHubUi&>(*desktop) : headless;
  auto hub = std::make_unique<CQZLocalServerDlg>(loop, ui);
  if (desktop) desktop->Attach(*hub);
  hub->OnInitDialog();
  if (files.nError != 0) {
    QZLOG("Warning==>Open file limit not raised:" << files.nAfter << " errno " << files.nError);
  } else {
    QZLOG("Open file limit:" << files.nAfter);
  }
  if (lock == CInstanceLock::Result::kFailed) {
    // Run anyway, as the desktop program did when its mutex could not be made.
    QZLOG("Warning==>Instance lock failed:" << instance.Path() << " errno " << instance.LastError());
  }
  if (desktop) desktop->Start();

  // SIGINT and SIGTERM end the program like the tray's exit item.
  CQZLocalServerDlg* target = hub.get();
  signals.Start([target](int) { target->QuitApp(); });
  if (desktop) desktop->Run();
  else loop.Run();
  signals.Stop();

  hub->OnDestroy();
  hub.reset();
  desktop.reset();
  return 0;
}
