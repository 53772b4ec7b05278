// The single-board drawing view ("绘制"): one board's strokes on a fixed page,
// drawn live through the ink engine by the view's own drawing thread.
//
// The thread draws only into the view's pixel picture and posts repaints
// through the view's base (CDrawView) and a close to the UI thread's executor.
// It is joined before the view hides or is freed. Hiding or closing stops drawing;
// the view itself lives as long as its owner keeps it.
#pragma once

#include <memory>

#include <QImage>

#include "common/periodicworker.h"
#include "dialogs/drawonepass.h"
#include "dialogs/drawview.h"
#include "dialogs/ink/inkcanvas.h"
#include "dialogs/ink/pixelbuffer.h"

class CDrawCursor;
struct tagQZBoardInfo;

class CDrawOneDlg final : public CDrawView, private IDrawOneSink {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "绘制";
  static constexpr int kStartDelayMs = 1000;

  // A view of the given client size (empty: the primary screen's), placed at
  // the screen's origin; `ui`, the UI thread's executor, outlives it. UI thread only.
  explicit CDrawOneDlg(IUiExecutor& ui, QWidget* parent = nullptr, QSize size = {});
  // Stops drawing first. UI thread only.
  ~CDrawOneDlg() override;

  // Shows the board on a fresh page and starts the drawing thread; the thread
  // waits kStartDelayMs, then draws the board from its packet base through the
  // cursor it shares with the multi-board view. A null board only stores the
  // settings. The caller marks the cursor as in the single view (the pass
  // clears the mark when it ends). UI thread only.
  void Start(std::shared_ptr<tagQZBoardInfo> board, std::shared_ptr<CDrawCursor> cursor, bool landscape);
  // Stops the drawing thread, waits for it, and releases the ink renderers.
  // UI thread only.
  void StopDrawing();
  bool IsDrawing() const { return m_worker.IsRunning(); }

 protected:
  QImage PictureView() const override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // IDrawOneSink, drawing thread: both only post to the UI thread.
  void Repaint(const tagDrawRect& rect) override;
  void RequestClose() override;
  // One turn of the drawing thread: the pass's start on the first, then a
  // pass; how long to wait before the next. Drawing thread.
  CPeriodicWorker::Millis DrawStep();

  CPixelBuffer m_picture;  // under the picture lock
  CInkCanvas m_canvas;
  std::shared_ptr<tagQZBoardInfo> m_board;
  std::shared_ptr<CDrawCursor> m_cursor;
  bool m_bLandscape = false;
  std::unique_ptr<CDrawOnePass> m_pass;
  // The pass's start and end: written by the drawing thread, read by the UI
  // thread once the thread is stopped (joined).
  bool m_bPassBegun = false;
  bool m_bPassEnded = false;
  CPeriodicWorker m_worker{"qz-drawone"};  // last: stopped before anything it uses goes
};
