// One toolkit application object for every widget test of a test executable,
// on the offscreen platform that the tests' environment selects.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/eventloop.h"
#include "dialogs/desktoploopdriver.h"

namespace qtestapp {

// Creates the application object on first use; the tests' thread is its UI
// thread. It lives until the process ends.
inline QApplication& App() {
  if (!QApplication::instance()) {
    // No X server in CI: widgets render offscreen unless a run asks otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qz_widget_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // reachable through the instance pointer until exit
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// The UI thread's executor for the widget tests: an event loop driven from the
// toolkit's loop as the program drives it, so processing the toolkit's events
// runs the tasks that dialogs and their threads post. Made on the tests'
// thread on first use; it lives until the process ends.
inline CEventLoop& Ui() {
  static CEventLoop* loop = [] {
    App();
    auto* made = new CEventLoop;          // reachable through `loop` until exit
    new CDesktopLoopDriver(*made);        // installs itself as the loop's wake-up
    return made;
  }();
  return *loop;
}

// Where pictures of the dialogs go for a person to look at: build/screenshots/.
inline std::filesystem::path ScreenshotPath(const std::string& file) {
  const char* build = std::getenv("QZ_BUILD_DIR");
  std::filesystem::path dir = std::filesystem::path(build ? build : ".") / "screenshots";
  std::filesystem::create_directories(dir);
  return dir / file;
}

}  // namespace qtestapp
