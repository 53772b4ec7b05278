// Calls handed from other threads to the UI thread, in the order they were
// posted. What a call carries crosses threads under this queue's own lock; the
// toolkit only carries the wake-up, a named call without arguments, so nothing
// of ours is read on the far side of the toolkit's own (unchecked) locks.
#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

class CUiCallQueue final : public QObject {
  Q_OBJECT

 public:
  // Lives on the thread that makes it, the UI thread, where the calls run.
  explicit CUiCallQueue(QObject* parent = nullptr);
  ~CUiCallQueue() override;

  CUiCallQueue(const CUiCallQueue&) = delete;
  CUiCallQueue& operator=(const CUiCallQueue&) = delete;

  // Queues `call` to run on the UI thread; one wake-up covers a burst. Calls
  // still queued when the queue is destroyed never run. Any thread.
  void Post(std::function<void()> call);

 private slots:
  // Runs what is queued, oldest first. UI thread.
  void Drain();

 private:
  std::mutex m_mutex;
  std::vector<std::function<void()>> m_calls;  // guarded by m_mutex
  bool m_bWakePending = false;                 // guarded by m_mutex
};
