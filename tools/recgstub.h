// A stand-in for the recognition service, for tests and manual runs. Listens on
// 127.0.0.1 (an ephemeral port by default) through the socket layer, cuts the
// "###"..."%%%" texts of each client with its own splitter, answers "init" with an
// "init_reply", and for "recg" reads the point file the request names, writes an
// output file {"content": ...} (UTF-8) whose content the test chooses, and replies
// "recg_reply" naming it, with the request's task and id under "jsonOutput".
// Everything it received is recorded; tests wait on conditions, never on sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hpsocket.h"

// One "recg" request as the stub saw it.
struct tagStubRecgRequest {
  std::string uuid;
  std::string lang;
  std::string subject;
  std::string task;
  std::string id;
  std::string inputFile;
  std::string pointFileText;  // "" when it could not be read
  bool pointFileIsArray = false;
  std::string outputFile;     // "" when none was written
};

class CRecgStub final : private CTcpServerListener {
 public:
  using Clock = std::chrono::steady_clock;
  // Chooses the content of a request's output file (UTF-8).
  using ContentFn = std::function<std::string(const tagStubRecgRequest&)>;

  // Output files go to outputDir (created by the caller).
  explicit CRecgStub(std::string outputDir);
  ~CRecgStub() override;
  CRecgStub(const CRecgStub&) = delete;
  CRecgStub& operator=(const CRecgStub&) = delete;

  // Listens on 127.0.0.1:port (0: ephemeral). Owner's thread.
  bool Start(std::uint16_t port = 0);
  // Closes every client and stops listening. Owner's thread.
  void Stop();
  std::uint16_t Port() const { return m_nPort; }

  // ---- behaviour (any thread) ----------------------------------------------------
  void SetContent(ContentFn fn);
  void SetRecgErrorCode(int code);
  // false: requests are recorded but not answered.
  void SetAnswering(bool on);

  // ---- driving clients (any thread) ----------------------------------------------
  // Sends raw bytes to the most recent client; false when there is none.
  bool SendRaw(std::string_view bytes);
  // Closes every client connection.
  void DropClients();

  // ---- what arrived (any thread) -------------------------------------------------
  std::vector<std::string> Texts() const;  // every JSON text, in order
  std::vector<tagStubRecgRequest> RecgRequests() const;
  int Accepted() const;
  int Open() const;
  // Wait until the condition holds or the deadline passes; true when it holds.
  bool WaitForTexts(std::size_t count, Clock::duration timeout = std::chrono::seconds(10)) const;
  bool WaitForAccepted(int count, Clock::duration timeout = std::chrono::seconds(10)) const;
  bool WaitForOpen(int count, Clock::duration timeout = std::chrono::seconds(10)) const;

 private:
  EnHandleResult OnAccept(ITcpServer* sender, CONNID connID, UINT_PTR clientSocket) override;
  using CTcpServerListener::OnReceive;  // the length-only form stays visible
  EnHandleResult OnReceive(ITcpServer* sender, CONNID connID, const BYTE* data, int length) override;
  EnHandleResult OnClose(ITcpServer* sender, CONNID connID, EnSocketOperation op, int errorCode) override;

  void HandleText(CONNID connID, const std::string& text);
  std::string AnswerRecg(tagStubRecgRequest& request, const std::string& extend);
  void Reply(CONNID connID, const std::string& json);

  struct ServerDeleter {
    void operator()(ITcpServer* server) const { HP_Destroy_TcpServer(server); }
  };

  const std::string m_strOutputDir;
  std::unique_ptr<ITcpServer, ServerDeleter> m_pServer;
  std::uint16_t m_nPort = 0;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cv;
  std::map<CONNID, std::string> m_pending;  // per client: text not cut yet
  CONNID m_nLastConn = 0;
  int m_nAccepted = 0;
  std::vector<std::string> m_texts;
  std::vector<tagStubRecgRequest> m_recgs;
  ContentFn m_content;
  int m_nRecgError = 0;
  bool m_bAnswering = true;
  int m_nOutputSeq = 0;
};
