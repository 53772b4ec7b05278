// The hub's side of the recognition exchange: the init request on every
// connection of the link, the service's replies and their output files, the
// routing of a recognised text by its task, the fill-in point files and their
// requests, and the batch path that nothing starts. It owns the batch requests
// sent; boards and members are read through the board directory, and a routed
// text goes to the component that takes it (the mode keys, the work server,
// the answer cards) through the narrow interface that component implements.
//
// Threads: UI thread only, every method. The link's socket thread posts the
// replies and link events that reach OnLinkEvent and OnRemoteMsg.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/recognitionrequests.h"
#include "net/remoterecgrequest.h"

class CJWRecgReqMsg;
class CRecognitionLink;
class CServerConfig;
class IBoardDirectory;
class IBoardOutput;
class IRecgResponses;
class IRecognizedAnswers;
class IRecognizedWifiNames;
class IUiExecutor;
struct tagMsgEvent;
struct tagQZBoardInfo;
struct tagRecgReply;

class CRecognitionFlow final : public IRecognitionRequests {
 public:
  // A batch reply: parallel lists of item indexes, user ids, tasks and contents.
  struct tagRecgBatchResults {
    std::string uuid;
    std::vector<int> indexes;
    std::vector<std::string> userIds, tasks, contents;
  };

  // Where routed texts go besides the board output. Each must outlive the flow.
  struct Targets {
    const IBoardDirectory& boards;
    IRecgResponses& responses;
    IRecognizedWifiNames& wifiNames;
  };

  // The link, the settings, the executor, the board output and the targets
  // must outlive the flow. UI thread.
  CRecognitionFlow(CRecognitionLink& link, const CServerConfig& config, IUiExecutor& ui, IBoardOutput& out,
                   Targets targets);
  CRecognitionFlow(const CRecognitionFlow&) = delete;
  CRecognitionFlow& operator=(const CRecognitionFlow&) = delete;

  // The answer cards are built over this flow (its recognition requests), so
  // they are handed to it once both exist: before the link starts. Until then a
  // "TM=" text is dropped. The cards must stay until the link stopped. UI thread.
  void SetAnswers(IRecognizedAnswers& answers) { m_pAnswers = &answers; }

  // A connection of the link came up (the init request) or went (nothing);
  // nothing while the link is switched off. UI thread.
  void OnLinkEvent(std::uint32_t connId, bool connected);
  // One text of the service: an "init_reply" or a "recg_reply" with error code
  // 0 is handled, anything else dropped; the event is freed. UI thread.
  void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event);
  void OnRemoteInitReply(std::uint32_t connId, const std::string& uuid);
  // One "recg_reply": reads its output file and routes the content. UI thread.
  void ProcessRemoteRecgReply(std::uint32_t connId, const tagRecgReply& reply);
  // Routes a recognised text (GBK) by task: "", "TM=", "TASK=", "USER=". UI thread.
  void ApplyRecgResult(const std::string& boardId, const std::string& task, const std::string& content);
  // Writes the board's recorded strokes as a point file and sends the
  // recognition request for the task; true when sent. A board whose request
  // did not go out records again. UI thread.
  bool SubmitStrokesForRecg(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& language,
                            const std::string& subject, const std::string& task);
  // The answer cards' requests: the flow's own recognition parameter as the
  // subject. UI thread.
  bool SubmitStrokes(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& language,
                     const std::string& task) override {
    return SubmitStrokesForRecg(board, language, m_strRecgParam, task);
  }
  // Sent with recognition requests. UI thread.
  const std::string& RecgLanguage() const override { return m_strRecgLanguage; }
  const std::string& RecgParam() const override { return m_strRecgParam; }
  // A work client's recognition request: accepted and ignored. UI thread.
  void HandleRecgReq(std::uint32_t connId, const CJWRecgReqMsg& msg);

  // Batch path, which nothing in the program starts. UI thread.
  bool BuildBatchRecgRequest(const std::shared_ptr<tagQZBoardInfo>& board, int subject, const std::string& extend);
  // Keeps the request once it was sent; a request not sent is freed.
  bool SubmitBatchRecgRequest(std::unique_ptr<tagQZRemoteRecgRequestProcStruct> request);
  void ApplyBatchRecgResults(std::uint32_t connId, const tagRecgBatchResults& results);
  // State 0 accepts the request; 1 finishes and a negative state fails it, and
  // either frees it.
  void UpdateBatchRecgState(std::uint32_t connId, const std::string& uuid, int state);
  void BatchRecgResultCallback(int index, const std::string& userId, const std::string& task,
                               const std::string& content);
  // The kept request of that uuid, else null.
  const tagQZRemoteRecgRequestProcStruct* FindBatchRecgRequest(const std::string& uuid) const;

 private:
  // Whether a reply's output file may be read, and its resolved path: see the .cpp.
  static bool IsAcceptedOutputPath(const std::string& path, std::string& resolved);
  // A text from the service with the recognition sign masked, for the log.
  std::string MaskedSign(const std::string& text) const;

  CRecognitionLink& m_link;
  const CServerConfig& m_config;
  IUiExecutor& m_ui;
  IBoardOutput& m_out;
  Targets m_targets;
  IRecognizedAnswers* m_pAnswers = nullptr;  // UI thread
  const std::string m_strRecgLanguage = "zh_CN";
  const std::string m_strRecgParam;
  // The batch requests sent, by uuid; the map owns them.
  std::map<std::string, std::unique_ptr<tagQZRemoteRecgRequestProcStruct>> m_mapBatchRequests;
};
