// One batch recognition call at a time, off the caller's thread: the HTTP client
// blocks for the whole transfer (bounded by the BatchTimeout setting), so the bench
// never runs it on its UI thread. The completion runs on the call's own thread;
// the bench dialog hands it to its UI thread. The call is not cancellable (the
// transfer's time-out bounds it), so its std::jthread is only ever joined.
//
// Threads: Start, IsRunning and the destructor from the owner's thread (the UI
// thread); the completion on the call's worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CHttpClient;

struct tagBatchOutcome {
  bool m_bOk = false;
  // On success the answer in GBK (the bench's code page, whatever the flag); on
  // failure the client's error text (libcurl's code in decimal).
  std::string m_strAnswer;
};

class CBatchCall {
 public:
  using Completion = std::function<void(tagBatchOutcome)>;
  using ClientFactory = std::function<std::unique_ptr<CHttpClient>()>;

  // Clients from the settings; tests give their own factory.
  CBatchCall();
  explicit CBatchCall(ClientFactory factory);
  // Waits for a running call to end (its time-out bounds the wait); its completion
  // is dropped.
  ~CBatchCall();
  CBatchCall(const CBatchCall&) = delete;
  CBatchCall& operator=(const CBatchCall&) = delete;

  // Sends the UTF-8 request body; false (and no completion) while a call runs.
  // The conversion flag is the language list's index, as the client takes it.
  bool Start(int conversionFlag, std::string bodyUtf8, Completion done);
  bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }

 private:
  ClientFactory m_factory;
  std::jthread m_thread;  // owner's thread only
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bDropCompletion{false};
};
