#include "net/httpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/globals.h"

namespace {

// One-shot HTTP peer on 127.0.0.1: takes one request, keeps it, and answers with the
// canned response unless told to stay silent.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply, bool silent = false) : m_reply(std::move(reply)), m_silent(silent) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(m_listen, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~LoopbackServer() {
    Stop();
    ::close(m_listen);
  }
  int Port() const { return m_port; }
  // Call once the client call returned: the peer is stopped so the text is settled.
  const std::string& Request() {
    Stop();
    return m_request;
  }

 private:
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!m_stop) {
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }
  void Run() {
    if (!WaitReadable(m_listen)) return;
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) return;
    char buf[4096];
    while (!Complete() && WaitReadable(fd)) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      m_request.append(buf, static_cast<size_t>(n));
    }
    if (m_silent) {
      // Holds the connection without a word until the client gives up and closes.
      while (WaitReadable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
      }
    } else {
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply;
      ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }
  bool Complete() const {
    const size_t end = m_request.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t at = m_request.find("Content-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(m_request.substr(at + 16));
    return m_request.size() >= end + 4 + length;
  }

  std::string m_reply;
  bool m_silent;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::string m_request;
  std::thread m_thread;
};

const std::string kAppKey = "11111111-2222-3333-4444-555555555555";
const std::string kHmacKey = "66666666-7777-8888-9999-aaaaaaaaaaaa";

tagHttpSettings LoopbackSettings(int port) {
  tagHttpSettings s;
  s.strHost = "127.0.0.1";
  s.nTextPort = port;
  s.nBatchPort = port;
  s.strTextAppKey = kAppKey;
  s.strTextHmacKey = kHmacKey;
  s.strBatchAppKey = kAppKey;
  s.strBatchHmacKey = kHmacKey;
  return s;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRecognitionKeys({}, {}); }
  void TearDown() override { SetRecognitionKeys({}, {}); }
};

// Known HMAC-SHA512 answers (RFC 4231 cases 1 and 2): the client signs with the two
// keys joined, so a split key must give the same digest.
TEST_F(HttpClientTest, SignatureMatchesStandardVectors) {
  struct Case {
    std::string key;
    std::string message;
    std::string hex;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f"
       "1702e696c203a126854"},
      {"Jefe", "what do ya want for nothing?",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6"
       "b4b636e070a38bce737"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHttpClient::HmacSha512Hex(c.key, c.message), c.hex) << c.message;
  }
  const auto lines = CHttpClient::BuildBatchHeaders("Je", "fe", "what do ya want for nothing?");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "applicationKey:Je");
  EXPECT_EQ(lines[1], "hmac:" + cases[1].hex);
}

TEST_F(HttpClientTest, TextBodyEncodesValuesAndSignsRawText) {
  const std::string text = "a&b=c+d e";
  const std::string body = CHttpClient::BuildTextBody("Je", "fe", text);
  EXPECT_EQ(body, "applicationKey=Je&textInput=a%26b%3Dc%2Bd%20e&hmac=" + CHttpClient::HmacSha512Hex("Jefe", text));
}

TEST_F(HttpClientTest, ParseTextResult) {
  struct Case {
    const char* json;
    bool ok;
    const char* label;
  };
  const Case cases[] = {
      {R"({"instanceId":"x","result":{"textSegmentResult":{"selectedCandidateIdx":0,"candidates":[{"label":"hello"},{"label":"no"}]}}})",
       true, "hello"},
      {R"({"result":{"other":1},"result":{"textSegmentResult":{"candidates":[{"label":"last"}]}}})", true, "last"},
      {R"({"result":{"other":1,"textSegmentResult":{"candidates":[{"label":"x"}]}}})", false, ""},
      {R"({"result":{"textSegmentResult":{"candidates":[]}}})", false, ""},
      {R"({"result":{"textSegmentResult":{"candidates":[{"normalizedScore":1}]}}})", false, ""},
      {R"({"instanceId":"x"})", false, ""},
      {R"({"result":)", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(CHttpClient::ParseTextResult(c.json, out), c.ok) << c.json;
    EXPECT_EQ(out, c.label) << c.json;
  }
}

TEST_F(HttpClientTest, KeyPoolRotatesAndRejectsUnevenLists) {
  EXPECT_FALSE(SetRecognitionKeys({"a", "b", "c"}, {"x", "y"}));
  EXPECT_EQ(g_nKeyCount.load(), 0);
  ASSERT_TRUE(SetRecognitionKeys({"a0", "a1", "a2"}, {"h0", "h1", "h2"}));
  const char* expected[] = {"a0", "a1", "a2", "a0"};
  for (const char* app : expected) {
    LoopbackServer server(R"({"result":{"textSegmentResult":{"candidates":[{"label":"ok"}]}}})");
    CHttpClient client(LoopbackSettings(server.Port()));
    std::string out;
    ASSERT_TRUE(client.RecognizeText(0, "t", out));
    EXPECT_NE(server.Request().find(std::string("applicationKey=") + app + "&"), std::string::npos) << app;
  }
  // A second fill replaces the pool rather than rotating over the old pairs.
  ASSERT_TRUE(SetRecognitionKeys({"b0"}, {"k0"}));
  EXPECT_EQ(g_vecAppKeys, std::vector<std::string>{"b0"});
  EXPECT_FALSE(SetRecognitionKeys({"z"}, {}));
  EXPECT_EQ(g_vecAppKeys, std::vector<std::string>{"b0"});
}

TEST_F(HttpClientTest, TextCallPostsSignedFormOverLoopback) {
  LoopbackServer server(R"({"result":{"textSegmentResult":{"candidates":[{"label":"hello"}]}}})");
  CHttpClient client(LoopbackSettings(server.Port()));
  std::string out;
  ASSERT_TRUE(client.RecognizeText(0, "hi", out));
  EXPECT_EQ(out, "hello");
  const std::string req = server.Request();
  EXPECT_EQ(req.rfind("POST /api/v3.0/recognition/rest/text/doSimpleRecognition.json HTTP/1.1\r\n", 0), 0u) << req;
  EXPECT_NE(req.find("\r\n\r\n" + CHttpClient::BuildTextBody(kAppKey, kHmacKey, "hi")), std::string::npos) << req;
}

TEST_F(HttpClientTest, BatchCallPostsSignedJsonOverLoopback) {
  const std::string jiix = R"({"type":"Text","label":"hello"})";
  const std::string body = R"({"contentType":"Text","strokeGroups":[]})";
  LoopbackServer server(jiix);
  CHttpClient client(LoopbackSettings(server.Port()));
  std::string out, keyText;
  ASSERT_TRUE(client.RecognizeBatch(0, body, out, keyText));
  EXPECT_EQ(out, jiix);
  EXPECT_EQ(keyText, kAppKey + "|" + kHmacKey);
  const std::string req = server.Request();
  EXPECT_EQ(req.rfind("POST /api/v4.0/iink/batch HTTP/1.1\r\n", 0), 0u) << req;
  const std::vector<std::string> wanted = {
      "\r\nAccept:application/vnd.myscript.jiix,application/json\r\n",
      "\r\nContent-Type:application/json\r\n",
      "\r\napplicationKey:" + kAppKey + "\r\n",
      "\r\nhmac:" + CHttpClient::HmacSha512Hex(kAppKey + kHmacKey, body) + "\r\n",
  };
  size_t last = 0;
  for (const std::string& line : wanted) {
    const size_t at = req.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_GT(at, last) << "header order: " << line;
    last = at;
  }
  EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), body);
}

TEST_F(HttpClientTest, BatchCallTimesOutOnSilentPeer) {
  LoopbackServer server("", true);
  tagHttpSettings s = LoopbackSettings(server.Port());
  s.nBatchTimeout = 1;
  CHttpClient client(s);
  std::string out, keyText;
  EXPECT_FALSE(client.RecognizeBatch(0, "{}", out, keyText));
  EXPECT_EQ(out, std::to_string(CURLE_OPERATION_TIMEDOUT));
}

TEST_F(HttpClientTest, UnsetSettingsMakeNoTransfer) {
  struct Case {
    const char* name;
    void (*clear)(tagHttpSettings&);
  };
  const Case cases[] = {
      {"host", [](tagHttpSettings& s) { s.strHost.clear(); }},
      {"app key", [](tagHttpSettings& s) { s.strTextAppKey.clear(); s.strBatchAppKey.clear(); }},
      {"hmac key", [](tagHttpSettings& s) { s.strTextHmacKey.clear(); s.strBatchHmacKey.clear(); }},
  };
  for (const Case& c : cases) {
    LoopbackServer server("{}");
    tagHttpSettings s = LoopbackSettings(server.Port());
    c.clear(s);
    CHttpClient client(s);
    std::string out, keyText;
    EXPECT_FALSE(client.RecognizeText(0, "t", out)) << c.name;
    EXPECT_FALSE(client.RecognizeBatch(0, "{}", out, keyText)) << c.name;
    EXPECT_TRUE(server.Request().empty()) << c.name;
  }
}

}  // namespace
