// Turns SIGINT and SIGTERM into a call on an ordinary thread. The signals are
// blocked for the whole process (so construct this before any other thread
// starts, the mask is inherited) and read from a signalfd by a small thread;
// the callback therefore may lock, log and post like any other code.
#pragma once

#include <functional>
#include <initializer_list>
#include <thread>

class CSignalWatcher {
 public:
  using Handler = std::function<void(int signo)>;

  // Blocks the signals in the calling thread (left unblocked when the
  // descriptors cannot be made). Call from main before any thread is created.
  explicit CSignalWatcher(std::initializer_list<int> signals);
  // Stops the thread; the signals stay blocked (a late one stays pending and
  // is dropped with the process).
  ~CSignalWatcher();
  CSignalWatcher(const CSignalWatcher&) = delete;
  CSignalWatcher& operator=(const CSignalWatcher&) = delete;

  // Starts the watching thread; `handler` runs on it for every signal, also
  // for one that arrived before Start. False when the descriptors could not be
  // made. Same thread as the constructor.
  bool Start(Handler handler);
  // Ends and joins the watching thread. Same thread as the constructor.
  void Stop();

 private:
  void Loop(Handler handler);

  int m_signalFd = -1;
  int m_stopFd = -1;
  std::thread m_thread;
};
