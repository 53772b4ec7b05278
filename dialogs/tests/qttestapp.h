// The one toolkit application of the dialogs' test program: every test that
// needs widgets calls TestQtApp() first instead of making its own (a second
// QApplication in one process aborts). Runs on the offscreen platform that the
// test folder sets up.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

inline QApplication& TestQtApp() {
  // Run by hand, too, without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "dialogs_tests";
  static char* argv[] = {name, nullptr};
  // Kept for the life of the process: a static application would be destroyed
  // after the toolkit's own statics at exit, and crash there.
  static QApplication* const app = std::make_unique<QApplication>(argc, argv).release();
  return *app;
}

// Saves a picture of the widget as <build>/screenshots/<name>.png for people to
// look at; returns the path written (empty when it could not be saved).
inline std::string SaveScreenshot(QWidget& widget, const std::string& name) {
  const char* build = std::getenv("QZ_BUILD_DIR");
  const std::filesystem::path dir =
      std::filesystem::path(build != nullptr && *build != '\0' ? build : ".") / "screenshots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / (name + ".png");
  if (!widget.grab().save(QString::fromStdString(file.string()))) return {};
  return file.string();
}
