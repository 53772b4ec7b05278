// For tests: an event sink that keeps what reached it as plain values, for the
// test thread to wait on and read while clients post from their own threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/hubevents.h"
#include "common/qzcommsg.h"
#include "tools/pollwait.h"

namespace qztest {

// What one posted event carried; the message fields stay at their defaults for
// an event without a message.
struct tagPosted {
  int code = -1;
  std::uint32_t connId = 0;  // the message's connection when there is one
  int msgType = -1;
  std::string msgId;
  std::string text;  // a service text's body
};

class CRecordingSink : public IEventSink {
 public:
  // Any thread.
  void Post(HubEvent ev) override {
    tagPosted p;
    p.code = ev.code;
    p.connId = ev.connId;
    if (ev.msg) {
      p.connId = ev.msg->m_dwConnID;
      if (const CQZComMsg* msg = ev.msg->m_pMsg.get()) {
        p.msgType = msg->m_nType;
        p.msgId = msg->m_strMsgId;
        if (const auto* text = dynamic_cast<const CPVServerMsg*>(msg)) p.text = text->m_strText;
      }
    }
    std::lock_guard lk(m_mutex);
    m_events.push_back(std::move(p));
    m_cv.notify_all();
  }

  // The rest: any thread, typically the test's.
  std::size_t Count(int code) const {
    std::lock_guard lk(m_mutex);
    return CountLocked(code);
  }
  // True once n events of the code arrived; false when the deadline passed first.
  bool WaitCount(int code, std::size_t n, std::chrono::steady_clock::duration deadline = kPollDeadline) const {
    std::unique_lock lk(m_mutex);
    return m_cv.wait_for(lk, deadline, [&] { return CountLocked(code) >= n; });
  }
  // The events of the code, in arrival order.
  std::vector<tagPosted> Of(int code) const {
    std::lock_guard lk(m_mutex);
    std::vector<tagPosted> out;
    for (const tagPosted& p : m_events) {
      if (p.code == code) out.push_back(p);
    }
    return out;
  }
  std::size_t Total() const {
    std::lock_guard lk(m_mutex);
    return m_events.size();
  }

 private:
  std::size_t CountLocked(int code) const {
    std::size_t n = 0;
    for (const tagPosted& p : m_events) n += p.code == code ? 1 : 0;
    return n;
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::vector<tagPosted> m_events;
};

}  // namespace qztest
