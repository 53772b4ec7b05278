// Pieces of the hub's direct board sends that stand on their own: the greeting's
// commands and the send-test jobs with their threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

struct tagQZBoardInfo;

// Queues the non-empty ones of two frames, first first, to the board's current
// connection; nothing for a null board. Any thread that may call `queue`.
void QueueBoardFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first,
                      const std::string& second,
                      const std::function<void(std::uint32_t connId, const std::string& frame)>& queue);

// What a board coming online is sent, in order; empty when it gets no greeting
// (not online, no pointer command, or a mode other than 3, 4 and 5): the frame
// number continuing from the board's frame value, the heartbeat command, and,
// with the greeting flag, the filter command (mode 4) or the pointer command.
// Any thread.
struct tagGreetingInput {
  int state = 0;
  int mode = -1;
  int frameValue = -1;
  bool greetingFlag = false;
  std::string pointerCmd;
  std::string heartbeatCmd;
  std::string filterCmd;
};
std::vector<std::string> BuildGreeting(const tagGreetingInput& in);
// "FEFE5800020000" and the number as four upper-case hexadecimal digits.
std::string FrameNumberCmd(int frameValue);

// The boards to test and the command, handed to a send-test thread.
struct tagSendTestJob {
  explicit tagSendTestJob(std::string command) : m_strCommand(std::move(command)) {}
  std::string m_strCommand;
  std::vector<std::shared_ptr<tagQZBoardInfo>> m_vecBoards;  // in the caller's order
};

// Runs each job on a thread of its own. Stop wakes every sleeping job, which
// then ends, and joins them; the destructor does the same.
class CSendTestJobs {
 public:
  // The job's body; `sleep` waits the given time and returns false when the
  // job was stopped meanwhile.
  using Sleep = std::function<bool(std::chrono::milliseconds)>;
  using Body = std::function<void(tagSendTestJob& job, const Sleep& sleep)>;

  CSendTestJobs() = default;
  CSendTestJobs(const CSendTestJobs&) = delete;
  CSendTestJobs& operator=(const CSendTestJobs&) = delete;
  ~CSendTestJobs() { StopAll(); }

  // Starts a thread for the job; joins jobs that have ended. Any thread.
  void Start(std::unique_ptr<tagSendTestJob> job, Body body);
  // Stops and joins every running job. Any thread but a job's own.
  void StopAll();
  // Jobs started and not yet joined. Any thread.
  std::size_t Count();

 private:
  struct Runner {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapLocked();

  std::mutex m_mutex;
  std::list<Runner> m_runners;  // under m_mutex
};
