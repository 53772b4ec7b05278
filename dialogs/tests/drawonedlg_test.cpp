#include "dialogs/drawonedlg.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include "dialogs/drawcursor.h"
#include "dialogs/drawlayout.h"
#include "dialogs/tests/drawviewwait.h"
#include "dialogs/tests/qtestapp.h"
#include "dialogs/tests/scriptedboard.h"

namespace {

using scripted::Key;
using scripted::Pen;

bool Drawn(const tagQZBoardInfo& board, const CDrawCursor& cursor) {
  return cursor.Position() == board.GetPointCount();
}

// A few strokes drawn live on the page, the window titled with the board id;
// the page ends at 1404 pixels, the background beyond it.
TEST(DrawOneDlg, DrawsTheBoardOnThePage) {
  qtestapp::App();
  auto board = scripted::Board("QZ-0007", 0x0000FF);
  board->m_dwDrawColor = 0x993300;  // a colour key chose dark blue
  // A spiral of short moves and a straight stroke.
  Pen(*board, kPenDown, 0.30f, 0.10f);
  for (int i = 1; i <= 40; ++i) {
    const float a = 0.3f * static_cast<float>(i);
    const float r = 0.004f * static_cast<float>(i);
    Pen(*board, kPenMove, 0.30f + r * std::cos(a) * 1.4f, 0.10f + r * std::sin(a));
  }
  Pen(*board, kPenUp, 0.30f, 0.12f);
  Pen(*board, kPenDown, 0.05f, 0.05f);
  Pen(*board, kPenMove, 0.5f, 0.3f);
  Pen(*board, kPenMove, 0.9f, 0.05f);
  Pen(*board, kPenUp, 0.9f, 0.05f);

  CDrawOneDlg dlg(qtestapp::Ui(), nullptr, QSize(1600, 900));
  EXPECT_EQ(dlg.windowTitle().toStdString(), "绘制");
  auto cursor = std::make_shared<CDrawCursor>();
  cursor->SetInSingleView(true);
  dlg.show();
  dlg.Start(board, cursor, false);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "QZ-0007");
  ASSERT_TRUE(drawwait::Until([&] { return Drawn(*board, *cursor); }));

  const QImage shot = dlg.grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(qtestapp::ScreenshotPath("drawonedlg.png").string())));
  EXPECT_EQ(shot.pixelColor(1403, 10), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(1404, 10), QColor(200, 210, 226));
  // A quarter of the way along the straight stroke's first move: inked in the
  // board's colour (the nib is centred on the path, so look a pixel around it).
  const tagPagePoint from = CDrawLayout::MapPoint(0, 0, 1404, 1987, false, 0.05f, 0.05f);
  const tagPagePoint to = CDrawLayout::MapPoint(0, 0, 1404, 1987, false, 0.5f, 0.3f);
  const QImage picture = dlg.Picture();
  const int qx = from.x + (to.x - from.x) / 4;
  const int qy = from.y + (to.y - from.y) / 4;
  bool inked = false;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const QColor c = picture.pixelColor(qx + dx, qy + dy);
      inked = inked || (c.red() < 0x80 && c.blue() > 0x80);
    }
  }
  EXPECT_TRUE(inked);
  EXPECT_EQ(picture.pixelColor(qx + 40, qy), QColor(Qt::white));

  dlg.close();
  EXPECT_FALSE(dlg.IsDrawing());
  EXPECT_FALSE(cursor->InSingleView());
}

// The board's close key closes the view from its drawing thread's request;
// the board goes back to the multi-board view.
TEST(DrawOneDlg, CloseKeyClosesTheView) {
  qtestapp::App();
  auto board = scripted::Board("B2");
  Pen(*board, kPenDown, 0.3f, 0.3f);
  Pen(*board, kPenUp, 0.4f, 0.3f);
  Key(*board, kPenKeyDown, 0, 66);
  CDrawOneDlg dlg(qtestapp::Ui(), nullptr, QSize(400, 300));
  auto cursor = std::make_shared<CDrawCursor>();
  cursor->SetInSingleView(true);
  dlg.show();
  dlg.Start(board, cursor, true);
  ASSERT_TRUE(drawwait::Until([&] { return !dlg.isVisible(); }));
  EXPECT_FALSE(dlg.IsDrawing());
  EXPECT_FALSE(cursor->InSingleView());
  EXPECT_EQ(cursor->Position(), 0);  // back at the packet base
}

// Hiding stops the thread even during its start delay; a null board starts nothing.
TEST(DrawOneDlg, HidingStopsDrawing) {
  qtestapp::App();
  auto board = scripted::Board("B3");
  CDrawOneDlg dlg(qtestapp::Ui(), nullptr, QSize(400, 300));
  auto cursor = std::make_shared<CDrawCursor>();
  cursor->SetInSingleView(true);
  dlg.show();
  dlg.Start(board, cursor, false);
  EXPECT_TRUE(dlg.IsDrawing());
  dlg.hide();
  EXPECT_FALSE(dlg.IsDrawing());
  EXPECT_FALSE(cursor->InSingleView());
  dlg.Start(nullptr, nullptr, false);
  EXPECT_FALSE(dlg.IsDrawing());
}

}  // namespace
