#include "dialogs/drawdlg.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QTest>

#include "common/serverconfig.h"
#include "dialogs/drawlayout.h"
#include "dialogs/drawonedlg.h"
#include "dialogs/tests/drawviewwait.h"
#include "dialogs/tests/qtestapp.h"
#include "dialogs/tests/scriptedboard.h"
#include "net/wfserver.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/testboardhub.h"

namespace {

using scripted::Pen;
using Boards = CDrawDlg::Boards;

bool AllDrawn(CDrawDlg& dlg, const Boards& boards) {
  for (const auto& b : boards) {
    if (dlg.Cursors().For(b)->Position() != b->GetPointCount()) return false;
  }
  return true;
}

// A wave across the page and a loop: a few strokes of one board.
void Strokes(tagQZBoardInfo& board, float shift) {
  Pen(board, kPenDown, 0.2f + shift, 0.1f);
  for (int i = 1; i <= 30; ++i) {
    const float t = static_cast<float>(i) / 30.0f;
    Pen(board, kPenMove, 0.2f + shift + 0.1f * std::sin(t * 12.0f), 0.1f + 0.8f * t);
  }
  Pen(board, kPenUp, 0.2f + shift, 0.9f);
  Pen(board, kPenDown, 0.7f, 0.5f);
  for (int i = 1; i <= 24; ++i) {
    const float a = static_cast<float>(i) * 0.2618f;
    Pen(board, kPenMove, 0.7f + 0.15f * std::cos(a) - 0.15f, 0.5f + 0.1f * std::sin(a));
  }
  Pen(board, kPenUp, 0.7f, 0.5f);
}

// Three boards laid out standing on a 1280 x 720 picture, their strokes drawn
// live in their own colours; the captions name the boards.
TEST(DrawDlg, DrawsEachBoardInItsRegion) {
  qtestapp::App();
  const std::uint32_t colours[] = {0x000080, 0x008000, 0xFF0000};
  Boards boards;
  for (int i = 0; i < 3; ++i) {
    boards.push_back(scripted::Board("QZ-00" + std::to_string(i + 1), colours[i]));
    Strokes(*boards.back(), 0.1f * static_cast<float>(i));
  }
  CDrawDlg dlg(qtestapp::Ui(), nullptr, QSize(1280, 720));
  EXPECT_EQ(dlg.windowTitle().toStdString(), "本地绘制");
  dlg.Toggle(boards, false, false);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(dlg.Regions().size(), 3u);
  ASSERT_TRUE(drawwait::Until([&] { return AllDrawn(dlg, boards); }));

  const QImage shot = dlg.grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString(qtestapp::ScreenshotPath("drawdlg.png").string())));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(200, 210, 226));
  const QImage picture = dlg.Picture();
  for (std::size_t i = 0; i < 3; ++i) {
    const tagQZDrawRegion& r = dlg.Regions()[i];
    EXPECT_EQ(r.boards[0], boards[i]);
    EXPECT_EQ(picture.pixelColor(r.x1 + 2, r.y2 - 2), QColor(Qt::white));
    // Where the wave starts its second half the pen has drawn in the board's colour.
    const tagPagePoint p = CDrawLayout::MapPoint(r.x1, r.y1, r.width, r.height, false, 0.2f + 0.1f * static_cast<float>(i),
                                                 0.1f);
    bool inked = false;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QColor c = picture.pixelColor(p.x + dx, p.y + dy);
        const QColor want(static_cast<int>(colours[i] & 0xFF), static_cast<int>((colours[i] >> 8) & 0xFF),
                          static_cast<int>(colours[i] >> 16));
        inked = inked || (std::abs(c.red() - want.red()) < 60 && std::abs(c.green() - want.green()) < 60 &&
                          std::abs(c.blue() - want.blue()) < 60);
      }
    EXPECT_TRUE(inked) << "region " << i;
  }

  // Opening again from the list hides the view and frees its regions.
  dlg.Toggle(boards, false, false);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.IsDrawing());
  EXPECT_TRUE(dlg.Regions().empty());
}

// Opening the view from the board list draws each board from its packet base:
// what the board wrote before a clear stays off the page, whatever the view
// drew of it before.
TEST(DrawDlg, OpeningDrawsFromThePacketBase) {
  qtestapp::App();
  auto board = scripted::Board("P1", 0x0000FF);
  CDrawDlg dlg(qtestapp::Ui(), nullptr, QSize(800, 600));
  Pen(*board, kPenDown, 0.2f, 0.2f);
  Pen(*board, kPenUp, 0.2f, 0.8f);
  dlg.Toggle({board}, false, true);
  const std::shared_ptr<CDrawCursor> cursor = dlg.Cursors().For(board);
  ASSERT_TRUE(drawwait::Until([&] { return cursor->Position() == 2; }));
  dlg.Toggle({board}, false, true);  // hidden
  board->ResetDrawPos();             // packet base 2
  Pen(*board, kPenDown, 0.8f, 0.2f);
  Pen(*board, kPenUp, 0.8f, 0.8f);
  dlg.Toggle({board}, false, true);
  ASSERT_TRUE(drawwait::Until([&] { return cursor->Position() == 4; }));

  const tagQZDrawRegion& r = dlg.Regions()[0];
  auto inkedAt = [&](float normFlipY) {
    const QImage picture = dlg.Picture();
    const tagPagePoint p = CDrawLayout::MapPoint(r.x1, r.y1, r.width, r.height, true, normFlipY, 0.5f);
    return picture.pixelColor(p.x, p.y) != QColor(Qt::white);
  };
  EXPECT_FALSE(inkedAt(0.2f));
  EXPECT_TRUE(inkedAt(0.8f));
  dlg.close();
}

// A double click on a region of one board shows that board in the single view,
// which the multi-board view then passes over; another double click hides it.
// The single layout's one region of several boards opens nothing.
TEST(DrawDlg, DoubleClickOpensTheSingleView) {
  qtestapp::App();
  Boards boards = {scripted::Board("B1"), scripted::Board("B2")};
  CDrawDlg dlg(qtestapp::Ui(), nullptr, QSize(800, 600));
  dlg.Toggle(boards, false, true);
  const tagQZDrawRegion& second = dlg.Regions()[1];
  const QPoint inside((second.x1 + second.x2) / 2, (second.y1 + second.y2) / 2);
  EXPECT_EQ(dlg.RegionAt(inside), 1);
  EXPECT_EQ(dlg.RegionAt(QPoint(0, 0)), -1);

  QTest::mouseDClick(&dlg, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_TRUE(dlg.SingleView().isVisible());
  EXPECT_TRUE(dlg.SingleView().IsDrawing());
  EXPECT_EQ(dlg.SingleView().windowTitle().toStdString(), "B2");
  const std::shared_ptr<CDrawCursor> b1 = dlg.Cursors().For(boards[0]);
  const std::shared_ptr<CDrawCursor> b2 = dlg.Cursors().For(boards[1]);
  EXPECT_TRUE(b2->InSingleView());
  EXPECT_FALSE(b1->InSingleView());

  // Points of B2 now go to the single view only.
  Pen(*boards[1], kPenDown, 0.5f, 0.5f);
  Pen(*boards[1], kPenUp, 0.6f, 0.5f);
  ASSERT_TRUE(drawwait::Until([&] { return b2->Position() == 2; }));

  QTest::mouseDClick(&dlg, Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_FALSE(dlg.SingleView().isVisible());
  EXPECT_FALSE(dlg.SingleView().IsDrawing());
  EXPECT_FALSE(b2->InSingleView());

  dlg.LayoutRegions(boards, true, false);
  ASSERT_EQ(dlg.Regions().size(), 1u);
  dlg.OpenBoardView(0);
  EXPECT_FALSE(dlg.SingleView().isVisible());
  dlg.close();
  EXPECT_FALSE(dlg.IsDrawing());
  EXPECT_TRUE(dlg.Regions().empty());
}

// Boards streaming over loopback into the real board server while both views
// draw them: a board is dropped from the registry and swept while the view
// still shows it, the single view is opened on another, and the views are
// closed and freed while the pen data keeps coming. Run under the thread
// sanitizer this shows the views read the records without races.
TEST(DrawDlg, BoardsStreamWhileTheViewsDrawAndClose) {
  qtestapp::App();
  CServerConfig config;
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub;
  CWFServer server(&hub, &hub, ui);
  ASSERT_TRUE(server.Start(0));
  const std::vector<std::string> ids = {"S1", "S2", "S3"};
  std::vector<std::unique_ptr<CBoardSimulator>> sims;
  for (const std::string& id : ids) {
    sims.push_back(std::make_unique<CBoardSimulator>());
    ASSERT_TRUE(sims.back()->Connect("127.0.0.1", server.GetListenPort()));
    ASSERT_TRUE(sims.back()->Identify(id));
  }
  ASSERT_TRUE(drawwait::Until([&] { return hub.GetBoards().size() == ids.size(); }));

  // One writer thread per board, each the only user of its simulator. Strokes
  // land inside the 900 x 600 picture on a standing page.
  std::array<std::atomic<bool>, 3> streaming{true, true, true};
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < sims.size(); ++i) {
    writers.emplace_back([&, i] {
      for (int n = 0; streaming[i].load(); ++n) {
        sims[i]->StreamStroke(20, 1000, 2000 + (n % 10) * 1000, 12000 + static_cast<int>(i) * 2000, 40, 40);
      }
      sims[i]->Close();
    });
  }
  auto stopWriter = [&](std::size_t i) {
    streaming[i] = false;
    if (writers[i].joinable()) writers[i].join();
  };
  // A failed assertion returns early: the writers still stop and join.
  struct StopAll {
    std::function<void()> stop;
    ~StopAll() { stop(); }
  } stopAll{[&] {
    for (std::size_t i = 0; i < writers.size(); ++i) stopWriter(i);
  }};

  auto dlg = std::make_unique<CDrawDlg>(qtestapp::Ui(), nullptr, QSize(900, 600));
  // By name: the socket threads may register the boards in any order.
  Boards boards;
  for (const std::string& id : ids) {
    boards.push_back(hub.FindBoard(id));
    ASSERT_NE(boards.back(), nullptr) << id;
  }
  dlg->Toggle(boards, false, false);
  std::vector<std::shared_ptr<CDrawCursor>> cursors;
  for (const auto& b : boards) cursors.push_back(dlg->Cursors().For(b));
  ASSERT_TRUE(drawwait::Until([&] {
    for (const auto& c : cursors)
      if (c->Position() < 40) return false;
    return true;
  }));

  // S1 goes away and is swept out of the registry; the view keeps its record.
  stopWriter(0);
  ASSERT_TRUE(drawwait::Until([&] { return boards[0]->m_nState.load() == kBoardOffline; }));
  for (int pass = 0; pass < 6; ++pass) hub.Sweep();
  EXPECT_EQ(hub.FindBoard("S1"), nullptr);
  ASSERT_TRUE(drawwait::Until([&] { return cursors[0]->Position() == boards[0]->GetPointCount(); }));

  // The single view on S2 while S3 goes on in the multi-board view.
  dlg->OpenBoardView(1);
  const int s3 = cursors[2]->Position();
  ASSERT_TRUE(drawwait::Until([&] { return cursors[2]->Position() > s3 + 30; }));
  ASSERT_TRUE(drawwait::Until([&] {
    const QImage page = dlg->SingleView().Picture();
    for (int y = 0; y < page.height(); y += 2)
      for (int x = 0; x < page.width(); x += 2)
        if (page.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  }));
  EXPECT_TRUE(dlg->SingleView().IsDrawing());

  dlg->close();
  EXPECT_FALSE(dlg->IsDrawing());
  dlg.reset();  // frees the single view too, its thread joined first
  EXPECT_FALSE(cursors[1]->InSingleView());

  stopWriter(1);
  stopWriter(2);
  server.Stop();
}

}  // namespace
