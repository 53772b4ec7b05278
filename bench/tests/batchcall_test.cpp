#include "bench/batchcall.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/helpers.h"
#include "net/httpclient.h"

namespace {

using namespace std::chrono_literals;

// An HTTP peer on 127.0.0.1 that records each request it takes and answers it with
// the canned body, or, when silent, holds the connection without a word.
class CaptureServer {
 public:
  CaptureServer(std::string reply, bool silent) : m_reply(std::move(reply)), m_silent(silent) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(m_listen, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~CaptureServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  int Port() const { return m_port; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!m_stop) {
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  static bool Complete(const std::string& request) {
    const size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t at = request.find("Content-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
    return request.size() >= end + 4 + length;
  }
  void Run() {
    while (WaitReadable(m_listen)) {
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      std::string request;
      char buf[4096];
      while (!Complete(request) && WaitReadable(fd)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      if (m_silent) {
        while (WaitReadable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
      } else {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply;
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
      ::close(fd);
    }
  }

  std::string m_reply;
  bool m_silent;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

// The completion as the dialog would receive it, waited for with a deadline.
class Outcome {
 public:
  CBatchCall::Completion Callback() {
    return [this](tagBatchOutcome o) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_outcome = std::move(o);
      m_thread = std::this_thread::get_id();
      m_cv.notify_all();
    };
  }
  std::optional<tagBatchOutcome> Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, 60s, [this] { return m_outcome.has_value(); });
    return m_outcome;
  }
  std::thread::id Thread() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::optional<tagBatchOutcome> m_outcome;
  std::thread::id m_thread;
};

tagHttpSettings Settings(int port, long timeoutSeconds) {
  tagHttpSettings s;
  s.strHost = "127.0.0.1";
  s.nBatchPort = port;
  s.strBatchAppKey = "11111111-2222-3333-4444-555555555555";
  s.strBatchHmacKey = "66666666-7777-8888-9999-aaaaaaaaaaaa";
  s.nBatchTimeout = timeoutSeconds;
  s.nBatchConnect = 30;
  return s;
}

TEST(BatchCall, PostsTheBodyUnchangedWithItsHeadersInOrderAndHandsBackGbk) {
  const std::string reply = R"({"type":"Text","label":"中文，ok"})";
  const std::string body = R"({"strokeGroups":[{"strokes":[{"x":[1,2],"y":[3,4],"id":"0"}]}],"lang":"zh_CN"})";
  for (const int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    CaptureServer server(reply, false);
    Outcome outcome;
    {
      CBatchCall call([&] { return std::make_unique<CHttpClient>(Settings(server.Port(), 60)); });
      ASSERT_TRUE(call.Start(flag, body, outcome.Callback()));
      const auto got = outcome.Wait();
      ASSERT_TRUE(got.has_value());
      EXPECT_TRUE(got->m_bOk) << got->m_strAnswer;
      // GBK whatever the flag: the file and the parser take one code page.
      EXPECT_EQ(got->m_strAnswer, Utf8ToAnsi(reply));
      EXPECT_NE(outcome.Thread(), std::this_thread::get_id());
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("POST /api/v4.0/iink/batch HTTP/1.1\r\n", 0), 0u);
    const size_t end = request.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(request.substr(end + 4), body);
    const std::vector<std::string> lines = CHttpClient::BuildBatchHeaders(
        "11111111-2222-3333-4444-555555555555", "66666666-7777-8888-9999-aaaaaaaaaaaa", body);
    size_t at = 0;
    for (const std::string& header : {std::string("Accept:application/vnd.myscript.jiix,application/json"),
                                      std::string("Content-Type:application/json"), lines[0], lines[1]}) {
      const size_t found = request.find("\r\n" + header + "\r\n", at);
      ASSERT_NE(found, std::string::npos) << header;
      EXPECT_LT(found, end) << header;
      at = found + 1;
    }
  }
}

TEST(BatchCall, AStalledServiceEndsAtTheTimeoutAndOneCallRunsAtATime) {
  CaptureServer server("", true);
  Outcome outcome;
  CBatchCall call([&] { return std::make_unique<CHttpClient>(Settings(server.Port(), 1)); });
  ASSERT_TRUE(call.Start(1, "{}", outcome.Callback()));
  Outcome second;
  EXPECT_FALSE(call.Start(1, "{}", second.Callback()));
  const auto got = outcome.Wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->m_bOk);
  EXPECT_EQ(got->m_strAnswer, "28");  // the transfer's time-out
  // The worker clears its running flag before the completion, so the next call may start.
  Outcome third;
  EXPECT_TRUE(call.Start(1, "{}", third.Callback()));
  EXPECT_TRUE(third.Wait().has_value());
}

TEST(BatchCall, AnUnreachableServiceFailsWithTheCodeAndADroppedCompletionNeverRuns) {
  // A port that was listening a moment ago and is closed now.
  int port = 0;
  {
    CaptureServer gone("", false);
    port = gone.Port();
  }
  Outcome outcome;
  {
    CBatchCall call([&] { return std::make_unique<CHttpClient>(Settings(port, 5)); });
    ASSERT_TRUE(call.Start(1, "{}", outcome.Callback()));
    const auto got = outcome.Wait();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->m_bOk);
    EXPECT_EQ(got->m_strAnswer, "7");
  }
  Outcome never;
  {
    CaptureServer silent("", true);
    CBatchCall call([&] { return std::make_unique<CHttpClient>(Settings(silent.Port(), 1)); });
    ASSERT_TRUE(call.Start(1, "{}", never.Callback()));
  }  // the owner goes away first: its destructor waits and drops the completion
  EXPECT_EQ(never.Thread(), std::thread::id());
}

}  // namespace
