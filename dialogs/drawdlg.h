// The multi-board drawing view ("本地绘制"): one page-shaped region per board
// on a full-screen picture, each board's strokes drawn live as lines by the
// view's drawing thread. A double click on a region of one board opens that
// board in the single-board view. The view owns both views' cursors.
//
// The thread draws only into the off-screen picture and posts repaints
// through the view's base (CDrawView). Boards are held by shared_ptr for as
// long as their regions exist, and the thread is joined before the regions
// are freed: on hiding, closing, a new layout and destruction. The view lives
// as long as its owner keeps it.
#pragma once

#include <memory>
#include <vector>

#include <QImage>

#include "common/periodicworker.h"
#include "dialogs/drawcursor.h"
#include "dialogs/drawpass.h"
#include "dialogs/drawregion.h"
#include "dialogs/drawview.h"

class CDrawOneDlg;
struct tagQZBoardInfo;

class CDrawDlg final : public CDrawView, private IRegionPainter {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "本地绘制";
  static constexpr int kStartDelayMs = 100;
  static constexpr unsigned kBackground = kDrawBackground;
  static constexpr unsigned kCaptionColour = 0x0000FF;
  static constexpr double kPenWidth = 3.0;

  using Boards = std::vector<std::shared_ptr<tagQZBoardInfo>>;

  // A hidden view of the given client size (empty: the primary screen's), placed
  // at the screen's origin, with its single-board view; `ui`, the UI thread's
  // executor, outlives it. UI thread only.
  explicit CDrawDlg(IUiExecutor& ui, QWidget* parent = nullptr, QSize size = {});
  // Stops both views' drawing first. UI thread only.
  ~CDrawDlg() override;

  // What opening the view from the board list does: the boards' cursors go
  // back to their packet bases, then a shown view is hidden and its regions
  // cleared (returns 0); a hidden one lays out regions for the boards and is
  // shown (returns 1). UI thread only.
  int Toggle(const Boards& boards, bool single, bool landscape);
  // Regions for the boards (one for all of them when single) with the boards'
  // cursors, drawn empty, and the drawing thread started. No boards: no regions
  // and no thread. UI thread only.
  void LayoutRegions(const Boards& boards, bool single, bool landscape);
  // Stops the drawing thread, waits for it, and frees the regions. UI thread only.
  void ClearRegions();
  // The region at the client point, or -1. UI thread only.
  int RegionAt(QPoint point) const;
  // Shown single view: stopped and hidden. Otherwise a region of one board
  // opens it there. UI thread only.
  void OpenBoardView(int region);

  bool IsDrawing() const { return m_worker.IsRunning(); }
  // The regions' places and boards (the drawing thread changes only their
  // strokes in progress). UI thread only.
  const std::vector<tagQZDrawRegion>& Regions() const { return m_regions; }
  CDrawOneDlg& SingleView() { return *m_single; }
  // Where both views stand in each board's points. UI thread only.
  CDrawCursors& Cursors() { return m_cursors; }

 protected:
  QImage PictureView() const override { return m_image; }
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // IRegionPainter, drawing thread.
  void DrawSegment(const tagQZBoardInfo& board, tagPagePoint from, tagPagePoint to) override;
  void RedrawRegion(const tagQZDrawRegion& region) override;
  void Repaint(const tagDrawRect& rect) override;

  void PaintRegion(QPainter& painter, const tagQZDrawRegion& region);  // with the picture locked
  void DrawAllRegions();  // UI thread, no thread running

  QImage m_image;  // under the picture lock
  CDrawCursors m_cursors;  // UI thread; the cursors themselves go to the drawing threads
  std::vector<tagQZDrawRegion> m_regions;
  std::unique_ptr<CDrawOneDlg> m_single;
  CPeriodicWorker m_worker{"qz-draw"};  // last: stopped before anything it uses goes
};
