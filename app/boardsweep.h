// The board sweep: once a minute it asks the meeting registry to drop the
// records of boards long offline that no member uses, and tells the UI thread
// once for every record that left, so the board network list rebuilds.
//
// Owns its worker thread; the registry, the executor and whatever the removal
// callback reaches must outlive it.
#pragma once

#include <functional>
#include <utility>

#include "common/periodicworker.h"

class CMeetingRegistry;
class IUiExecutor;

class CBoardSweep {
 public:
  // removed: run on the UI thread once per record a pass removed.
  CBoardSweep(CMeetingRegistry& meetings, IUiExecutor& ui, std::function<void()> removed)
      : m_meetings(meetings), m_ui(ui), m_removed(std::move(removed)) {}
  CBoardSweep(const CBoardSweep&) = delete;
  CBoardSweep& operator=(const CBoardSweep&) = delete;

  // Starts the sweep thread (nothing while it runs); Stop ends its wait and
  // joins it. UI thread, which both assert.
  void Start();
  void Stop();
  // The sweep thread's run flag. Any thread.
  bool IsRunning() const { return m_thread.IsRunning(); }

  // One pass: returns how many records left the registry. The sweep thread,
  // or any thread in tests.
  int SweepOnce();

 private:
  CMeetingRegistry& m_meetings;
  IUiExecutor& m_ui;
  const std::function<void()> m_removed;  // UI thread only
  // Last, so that it is joined before anything its step uses goes.
  CPeriodicWorker m_thread{"BoardSweep"};
};
