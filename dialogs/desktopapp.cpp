#include "dialogs/desktopapp.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <cstring>

#include "app/eventloop.h"
#include "dialogs/desktopdialogs.h"
#include "dialogs/desktoploopdriver.h"
#include "dialogs/trayicon.h"

namespace {
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

bool CDesktopApp::WantsDesktop(const char* display, const char* waylandDisplay, const char* headless) {
  if (headless != nullptr && std::strcmp(headless, "1") == 0) return false;
  return IsSet(display) || IsSet(waylandDisplay);
}

bool CDesktopApp::WantsDesktop() {
  return WantsDesktop(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QZ_HEADLESS"));
}

const char* CDesktopApp::PlatformFallback(const char* waylandDisplay, const char* sessionType) {
  if (IsSet(waylandDisplay) && sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0) {
    return "wayland;xcb;offscreen";
  }
  return "xcb;wayland;offscreen";
}

namespace {
// Runs before the application is made: the platform is chosen in its constructor.
int& ChoosePlatform(int& argc) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM",
            CDesktopApp::PlatformFallback(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")));
  }
  return argc;
}
}  // namespace

CDesktopApp::CDesktopApp(int& argc, char** argv, CEventLoop& loop)
    : m_loop(loop),
      m_app(std::make_unique<QApplication>(ChoosePlatform(argc), argv)),
      m_driver(std::make_unique<CDesktopLoopDriver>(loop)) {
  QApplication::setApplicationName(QStringLiteral("qzlocalserver"));
  QApplication::setApplicationDisplayName(QStringLiteral("QZLocalServer"));
  QApplication::setWindowIcon(CTrayIcon::AppIcon());
  // Closing an operator dialog only hides it; the tray keeps the program alive.
  QApplication::setQuitOnLastWindowClosed(false);
}

CDesktopApp::~CDesktopApp() {
  m_tray.reset();
  m_dialogs.reset();
  m_driver.reset();
  m_app.reset();
}

void CDesktopApp::Attach(const tagDesktopLinks& links) {
  m_loop.AssertCurrent();
  m_dialogs = std::make_unique<CDesktopDialogs>(links, m_loop);
  m_tray = std::make_unique<CTrayIcon>([this](CTrayMenuLayout::Action action) {
    switch (action) {
      case CTrayMenuLayout::Action::kToggleBoardSet:
        ToggleBoardSetDlg();
        break;
      case CTrayMenuLayout::Action::kToggleUserNet:
        ToggleUserNetDlg();
        break;
      case CTrayMenuLayout::Action::kQuit:
        // As the server's own quit: the queue first, then the toolkit's loop.
        m_loop.Quit();
        Quit();
        break;
      case CTrayMenuLayout::Action::kNone:
        break;
    }
  }, m_loop);
}

void CDesktopApp::Start() {
  m_loop.AssertCurrent();
  if (m_tray) m_tray->Show();
}

void CDesktopApp::Run() {
  m_loop.AssertCurrent();
  // A quit that came during the start-up is found by the first drain.
  m_driver->Wake();
  if (!m_driver->Finished()) QApplication::exec();
}

void CDesktopApp::ToggleBoardSetDlg() {
  m_loop.AssertCurrent();
  if (m_dialogs) m_dialogs->ToggleBoardSetDlg();
}

void CDesktopApp::ToggleUserNetDlg() {
  m_loop.AssertCurrent();
  if (m_dialogs) m_dialogs->ToggleUserNetDlg();
}

void CDesktopApp::ToggleSysSetDlg() {
  m_loop.AssertCurrent();
  if (m_dialogs) m_dialogs->ToggleSysSetDlg();
}

void CDesktopApp::BoardsRemoved() {
  m_loop.AssertCurrent();
  if (m_dialogs) m_dialogs->BoardsRemoved();
}

void CDesktopApp::Quit() {
  // The hub quits its queue first; the driver ends the toolkit's loop when the
  // queue reaches that quit, so what was posted before still runs.
  m_driver->Wake();
}

void CDesktopApp::CloseDialogs() {
  m_loop.AssertCurrent();
  if (m_tray) m_tray->Hide();
  if (m_dialogs) m_dialogs->CloseAll();
}
