// qzlocalserver: the classroom local server.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/eventloop.h"
#include "app/hubui.h"
#include "app/qzlocalserverdlg.h"
#include "app/signalwatcher.h"
#include "common/log.h"
#include "dialogs/desktopapp.h"
#include "dialogs/desktopdialogs.h"
#include "platform/instancelock.h"
#include "platform/openfilelimit.h"

namespace {
constexpr const char* kInstanceName = "QZLocalServerClassApp";

// One line for whoever started the server: where it listens, logs and reads its
// settings. The log file says the rest.
void PrintStartLine(CQZLocalServerDlg& hub) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string settings = CQZLocalServerDlg::BuildModulePath("data", "default.ini");
  std::cout << "qzlocalserver: boards ";
  if (hub.WFServer().IsRunning()) {
    std::cout << "on port " << hub.WFServer().GetListenPort();
  } else {
    std::cout << "not served";
  }
  std::cout << ", work clients ";
  if (hub.WorkServer().IsRunning()) {
    std::cout << "on port " << hub.WorkServer().GetListenPort();
  } else {
    std::cout << "not served";
  }
  std::cout << "; log " << fs::absolute("main.log", ec).string() << "; settings " << settings
            << (fs::is_regular_file(settings, ec) ? "" : " (missing: defaults)") << std::endl;
}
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
  // Another instance runs: leave at once, touching nothing, with one line saying why.
  if (lock == CInstanceLock::Result::kBusy) {
    std::cerr << "qzlocalserver: another copy is already running (" << instance.Path() << "); exiting"
              << std::endl;
    return 0;
  }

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
  if (desktop) {
    desktop->Attach({hub->Meetings(), hub->BoardSender(), hub->Switches(), hub->Switches(), hub->SendTests(),
                     hub->Cards(), hub->RecgFlow()});
  }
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
  PrintStartLine(*hub);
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
