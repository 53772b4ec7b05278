// The desktop mode of the server: the toolkit's main thread is the UI thread;
// it drains the hub's queue and owns the tray icon, its menu and the operator
// dialogs. main() makes one when a display is there (WantsDesktop), hands its
// Ui() to the hub, calls Attach after building the hub and before starting it,
// Start after the hub's start-up, and Run instead of the headless loop.
#pragma once

#include <memory>

#include "app/hubui.h"

class QApplication;
class CEventLoop;
class CQZLocalServerDlg;
class CDesktopDialogs;
struct tagDesktopLinks;
class CDesktopLoopDriver;
class CTrayIcon;

class CDesktopApp final : public IHubUi {
 public:
  // Whether to run with a desktop: a display is named and QZ_HEADLESS is not "1".
  // Arguments are the environment's values (null when unset). Any thread.
  static bool WantsDesktop(const char* display, const char* waylandDisplay, const char* headless);
  static bool WantsDesktop();
  // The toolkit platforms to try, in order, when the caller chose none: the
  // session's own first, and offscreen last, so that a display that cannot be
  // reached leaves a server without tray instead of no server at all.
  static const char* PlatformFallback(const char* waylandDisplay, const char* sessionType);

  // Makes the toolkit's application on this thread, which becomes the UI
  // thread, and drives the queue from it. Before any other thread posts.
  CDesktopApp(int& argc, char** argv, CEventLoop& loop);
  ~CDesktopApp() override;
  CDesktopApp(const CDesktopApp&) = delete;
  CDesktopApp& operator=(const CDesktopApp&) = delete;

  // The components the dialogs act on; they must outlive every dialog (the
  // hub's OnDestroy closes them). UI thread, before the hub's start-up.
  void Attach(const tagDesktopLinks& links);
  // Shows the tray icon (logged once when there is no notification area).
  // UI thread, after the hub's start-up, so the log is up.
  void Start();
  // Runs the toolkit's loop until the hub's queue quits. UI thread.
  void Run();

  CDesktopDialogs* Dialogs() { return m_dialogs.get(); }

  // Show the dialog when hidden (creating it on first use), hide it when
  // shown; the menu's actions. UI thread only.
  void ToggleBoardSetDlg();
  void ToggleUserNetDlg();
  void ToggleSysSetDlg();

  // IHubUi
  void BoardsRemoved() override;
  void Quit() override;
  void CloseDialogs() override;

 private:
  CEventLoop& m_loop;  // the UI thread's executor, handed to the dialogs
  std::unique_ptr<QApplication> m_app;
  std::unique_ptr<CDesktopLoopDriver> m_driver;
  std::unique_ptr<CDesktopDialogs> m_dialogs;
  std::unique_ptr<CTrayIcon> m_tray;
};
