#include "dialogs/traymenu.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <vector>

#include "dialogs/tests/qtestapp.h"
#include "tools/manualexecutor.h"

namespace {

using Action = CTrayMenuLayout::Action;

void MoveTo(QWidget& w, QPoint p) {
  QMouseEvent ev(QEvent::MouseMove, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(&w, &ev);
}

void ReleaseLeft(QWidget& w, QPoint p) {
  QMouseEvent ev(QEvent::MouseButtonRelease, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(&w, &ev);
}

TEST(TrayMenu, PaintsItemsAndTheHoverFrameAndMapsClicksToActions) {
  qtestapp::App();
  std::vector<Action> actions;
  CManualExecutor ui;  // the test's thread is the UI thread
  CTrayMenu menu([&](Action a) { actions.push_back(a); }, ui);
  // Every item fits: 4 items of 30 pixels and the separator.
  EXPECT_EQ(menu.width(), 150);
  EXPECT_EQ(menu.height(), 121);
  menu.ShowAt(QPoint(400, 400));
  EXPECT_EQ(menu.pos(), QPoint(404, 400 - 121 - 4));

  QImage plain = menu.grab().toImage();
  EXPECT_EQ(plain.pixelColor(2, 15), QColor(Qt::white));
  EXPECT_EQ(plain.pixelColor(75, 60), QColor(203, 203, 203));  // the separator line
  // The item texts are drawn: dark pixels right of the 30-pixel indent.
  auto hasInk = [](const QImage& img, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 30; x < 150; ++x)
        if (img.pixelColor(x, y).lightness() < 128) return true;
    return false;
  };
  EXPECT_TRUE(hasInk(plain, 0, 30));
  EXPECT_TRUE(hasInk(plain, 30, 60));
  EXPECT_TRUE(hasInk(plain, 61, 91));
  EXPECT_FALSE(hasInk(plain, 91, 121));  // the blank fifth item

  MoveTo(menu, QPoint(20, 45));
  const QImage hovered = menu.grab().toImage();
  EXPECT_EQ(hovered.pixelColor(4, 32), QColor(38, 160, 218));   // frame corner
  EXPECT_EQ(hovered.pixelColor(10, 40), QColor(195, 224, 238)); // frame fill
  EXPECT_EQ(hovered.pixelColor(2, 45), QColor(Qt::white));      // outside the inset
  EXPECT_TRUE(menu.grab().save(QString::fromStdString(qtestapp::ScreenshotPath("tray_menu_hover.png").string())));

  struct Case {
    int y;
    std::vector<Action> expect;
  } clicks[] = {
      {45, {Action::kToggleUserNet}},
      {15, {Action::kToggleBoardSet}},
      {60, {}},  // separator
      {75, {Action::kQuit}},
      {110, {}},  // blank item
  };
  for (const auto& c : clicks) {
    actions.clear();
    MoveTo(menu, QPoint(20, c.y));
    ReleaseLeft(menu, QPoint(20, c.y));
    EXPECT_EQ(actions, c.expect) << c.y;
  }
  // The menu stays open after a click; losing the activation is what hides it.
  EXPECT_TRUE(menu.isVisible());

  // Enter ends the program like the exit item; Escape does nothing.
  struct Key {
    int key;
    std::vector<Action> expect;
  } keys[] = {{Qt::Key_Return, {Action::kQuit}}, {Qt::Key_Enter, {Action::kQuit}}, {Qt::Key_Escape, {}}};
  for (const auto& k : keys) {
    actions.clear();
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
    QApplication::sendEvent(&menu, &press);
    EXPECT_EQ(actions, k.expect) << k.key;
  }
  EXPECT_TRUE(menu.isVisible());
}

}  // namespace
