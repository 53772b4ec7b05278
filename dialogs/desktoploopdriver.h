// Runs the hub's event queue on the toolkit's main thread: every wake-up of the
// queue schedules one drain on that thread, timers are re-armed for the queue's
// next due time, and the toolkit's loop ends once the queue reached its quit.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>

class CEventLoop;

class CDesktopLoopDriver final : public QObject {
  Q_OBJECT

 public:
  // Installs the queue's wake-up; must be made before any other thread posts.
  // The queue must outlive the driver's last drain. UI thread.
  explicit CDesktopLoopDriver(CEventLoop& loop);
  ~CDesktopLoopDriver() override;

  // Asks for a drain on the UI thread. Any thread.
  void Wake();
  // True once the queue ran its quit; the toolkit's loop has been asked to end.
  // UI thread.
  bool Finished() const;

 private:
  Q_INVOKABLE void Drain();

  CEventLoop& m_loop;
  QTimer m_timer;
  std::atomic<bool> m_bScheduled{false};
  bool m_bFinished = false;
};
