// What both drawing views are made of: a window of the screen's size at its
// origin that shows a picture their drawing thread fills, the repaints that
// thread asks for, coalesced and posted to the UI thread's executor, and the
// thread's cadence between passes. The thread never touches a widget.
//
// Each view owns its drawing thread as its last member, so the thread is
// joined before anything of the view that it uses goes; this base holds only
// what outlives it (the picture lock, the repaints, the UI tasks).
#pragma once

#include <mutex>

#include <QDialog>
#include <QImage>

#include "common/periodicworker.h"
#include "common/uitasks.h"
#include "dialogs/drawregion.h"
#include "dialogs/repaintqueue.h"

class CDrawView : public QDialog {
  Q_OBJECT

 public:
  // A pass that found nothing new waits this long before the next.
  static constexpr int kIdleDelayMs = 100;

  // A copy of the picture. UI thread only.
  QImage Picture() const;

 protected:
  // A hidden view of the given client size (empty: the primary screen's),
  // placed at the screen's origin and titled with the caption; `ui`, the UI
  // thread's executor, outlives it. UI thread only.
  CDrawView(IUiExecutor& ui, QWidget* parent, QSize size, const char* caption);

  // The drawing thread's wait after a pass: one that drew goes again at once.
  static CPeriodicWorker::Millis WaitAfterPass(bool drew);

  // The picture as an image over its pixels, not a copy; called with the
  // picture lock held.
  virtual QImage PictureView() const = 0;
  // The picture, between the drawing thread and painting. Any thread.
  std::mutex& PictureLock() const { return m_pictureLock; }
  // Asks the UI thread to repaint the rectangle (client pixels). The drawing thread.
  void PostRepaint(const tagDrawRect& rect);
  QSize ClientSize() const { return m_size; }
  CUiTasks& UiTasks() { return m_uiTasks; }
  const CUiTasks& UiTasks() const { return m_uiTasks; }

  void paintEvent(QPaintEvent* event) override;

 private:
  void TakeRepaint();  // UI thread

  const QSize m_size;
  CUiTasks m_uiTasks;
  mutable std::mutex m_pictureLock;
  CRepaintQueue m_repaints;
};
