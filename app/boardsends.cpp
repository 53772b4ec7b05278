#include "app/boardsends.h"

#include "net/qzboardinfo.h"

#include <atomic>
#include <cstdio>

void QueueBoardFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                      const std::string& second,
                      const std::function<void(std::uint32_t connId, const std::string& frame)>& queue) {
  if (!board) return;
  const std::uint32_t connId = board->m_dwConnID.load();
  for (const std::string* frame : {&first, &second}) {
    if (!frame->empty()) queue(connId, *frame);
  }
}

std::string FrameNumberCmd(int frameValue) {
  // The board continues from the value after its last frame; -1 (none) gives 0.
  const unsigned number = static_cast<unsigned>(frameValue + 1) & 0xFFFFu;
  char buf[24];
  std::snprintf(buf, sizeof buf, "FEFE5800020000%04X", number);
  return buf;
}

std::vector<std::string> BuildGreeting(const tagGreetingInput& in) {
  std::vector<std::string> cmds;
  if (in.state != 2 || in.pointerCmd.empty() || in.mode < 3 || in.mode > 5) return cmds;
  cmds.push_back(FrameNumberCmd(in.frameValue));
  cmds.push_back(in.heartbeatCmd);
  if (in.greetingFlag) cmds.push_back(in.mode == 4 ? in.filterCmd : in.pointerCmd);
  return cmds;
}

void CSendTestJobs::Start(std::unique_ptr<tagSendTestJob> job, Body body) {
  if (!job) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked();
  m_runners.push_back(Runner{
      std::jthread([job = std::move(job), body = std::move(body), done](std::stop_token token) mutable {
        std::mutex mutex;
        std::condition_variable_any cv;
        const Sleep sleep = [&](std::chrono::milliseconds wait) {
          std::unique_lock<std::mutex> lk(mutex);
          cv.wait_for(lk, token, wait, [] { return false; });
          return !token.stop_requested();
        };
        body(*job, sleep);
        job.reset();
        done->store(true);
      }),
      done});
}

void CSendTestJobs::StopAll() {
  std::list<Runner> runners;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    runners.swap(m_runners);
  }
  for (auto& r : runners) r.thread.request_stop();
  for (auto& r : runners) {
    if (r.thread.joinable()) r.thread.join();
  }
}

std::size_t CSendTestJobs::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ReapLocked();
  return m_runners.size();
}

void CSendTestJobs::ReapLocked() {
  for (auto it = m_runners.begin(); it != m_runners.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = m_runners.erase(it);
    } else {
      ++it;
    }
  }
}
