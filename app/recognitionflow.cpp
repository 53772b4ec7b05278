#include "app/recognitionflow.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/boardoutput.h"
#include "app/boardsends.h"
#include "app/hubeventdispatch.h"
#include "app/recognizedtexts.h"
#include "app/recognitionlink.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/qzcommsg.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "net/boarddirectory.h"
#include "net/qzboardinfo.h"
#include "net/recgresponses.h"
#include "net/recgtext.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInitPid = 100001;
// A path from the peer goes into the log no longer than this.
constexpr std::size_t kLoggedPathMax = 200;

std::string Logged(const std::string& text) {
  return text.size() > kLoggedPathMax ? text.substr(0, kLoggedPathMax) + "..." : text;
}

}  // namespace

CRecognitionFlow::CRecognitionFlow(CRecognitionLink& link, const CServerConfig& config, IUiExecutor& ui,
                                   IBoardOutput& out, Targets targets)
    : m_link(link), m_config(config), m_ui(ui), m_out(out), m_targets(targets) {}

// ---- Link ------------------------------------------------------------------------

void CRecognitionFlow::OnLinkEvent(std::uint32_t connId, bool connected) {
  m_ui.AssertCurrent();
  (void)connId;
  if (!connected || !m_link.IsOn()) return;
  // Every connection, reconnections included, begins with the init request. The
  // sign is masked by the client in every log line.
  m_link.Client().SendInit(kInitPid, static_cast<std::int64_t>(std::time(nullptr)), m_config.GetRecognitionSign());
}

void CRecognitionFlow::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  m_ui.AssertCurrent();
  if (!event) return;
  const auto* msg = dynamic_cast<const CPVServerMsg*>(event->m_pMsg.get());
  tagRecgReply reply;
  if (m_link.IsOn() && msg != nullptr && ParseRecgReply(msg->m_strText, reply) && reply.errorCode == 0) {
    if (reply.type == "init_reply") {
      OnRemoteInitReply(event->m_dwConnID, reply.uuid);
    } else if (reply.type == "recg_reply") {
      ProcessRemoteRecgReply(event->m_dwConnID, reply);
    }
  }
  FreeMsgEvent(std::move(event));
}

void CRecognitionFlow::OnRemoteInitReply(std::uint32_t connId, const std::string& uuid) {
  m_ui.AssertCurrent();
  (void)connId;
  (void)uuid;
}

// ---- Replies ---------------------------------------------------------------------

// Masked before it is cut for the log, so that no cut leaves part of the sign.
std::string CRecognitionFlow::MaskedSign(const std::string& text) const {
  return MaskSignText(text, m_config.GetRecognitionSign());
}

// The service writes its output files wherever it likes: an output path is read
// only when it is absolute and resolves (links followed) to an existing file; the
// reader then insists on a small regular file.
bool CRecognitionFlow::IsAcceptedOutputPath(const std::string& path, std::string& resolved) {
  const fs::path given(path);
  if (path.empty() || !given.is_absolute()) return false;
  std::error_code ec;
  const fs::path real = fs::canonical(given, ec);
  if (ec) return false;
  resolved = real.string();
  return true;
}

void CRecognitionFlow::ProcessRemoteRecgReply(std::uint32_t connId, const tagRecgReply& reply) {
  m_ui.AssertCurrent();
  (void)connId;
  if (reply.outputFile.empty()) return;
  std::error_code ec;
  if (!fs::exists(fs::path(reply.outputFile), ec)) return;
  std::string resolved;
  if (!IsAcceptedOutputPath(reply.outputFile, resolved)) {
    QZLOG("Warning==>ProcessRemoteRecgReply Output Refused:" << Logged(MaskedSign(reply.outputFile)));
    return;
  }
  std::string bytes;
  std::string reason;
  if (!ReadRecgOutputFile(resolved, bytes, reason)) {
    QZLOG("Warning==>ProcessRemoteRecgReply Output Unread:" << Logged(MaskedSign(reply.outputFile)) << " " << reason);
    return;
  }
  // The file is UTF-8 JSON; only its "content" becomes GBK.
  std::string content;
  std::string errorAt;
  if (!ExtractOutputContent(bytes, content, errorAt)) {
    QZLOG("ProcessRemoteRecgReply  Error:" << MaskedSign(errorAt));
    return;
  }
  ApplyRecgResult(reply.id, reply.task, content);
}

void CRecognitionFlow::ApplyRecgResult(const std::string& boardId, const std::string& task,
                                       const std::string& content) {
  m_ui.AssertCurrent();
  auto board = m_targets.boards.FindOnlineBoard(boardId);
  if (!board) return;
  std::string text = content;
  FlattenLines(text);
  if (task.empty()) {
    QueueBoardFrames(board, textframe::BuildPlainFrame(textframe::kPosMiddle, text), std::string(),
                     [this](std::uint32_t connId, const std::string& frame) { m_out.QueueFrame(connId, frame); });
    return;
  }
  std::string key;
  std::string value;
  if (!SplitRecgTask(task, key, value)) return;
  if (!m_targets.boards.HasMemberOf(boardId)) return;

  if (key == "TASK") {
    if (const int n = ParseTaskNumber(value); n > 0) m_targets.wifiNames.ShowRecognizedWifiName(board, boardId, n, text);
    return;
  }
  if (key == "USER") {
    if (const int n = ParseTaskNumber(value); n > 0) {
      m_targets.responses.SendRecgResp(static_cast<std::uint32_t>(n), boardId, text);
    }
    return;
  }
  if (key != "TM" || m_pAnswers == nullptr) return;

  m_pAnswers->ApplyRecognizedAnswer(board, boardId, value, text);
}

// ---- Requests ----------------------------------------------------------------------

bool CRecognitionFlow::SubmitStrokesForRecg(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& language,
                                            const std::string& subject, const std::string& task) {
  m_ui.AssertCurrent();
  if (!board) return false;
  const tagStrokeLists strokes = board->GetStrokeLists();
  bool sent = false;
  const std::string folder = WideToUtf8(m_config.GetInputPath());
  if (folder.empty()) {
    // Never the working folder: without InputPath no point file is written.
    QZLOG("Warning==>SubmitStrokesForRecg No InputPath:" << board->m_strBoardId);
  } else if (!strokes.x.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Name parts from peers are cleaned, and the file is created exclusively:
    // two boards in the same second each get their own file.
    std::string path;
    if (!CreatePointFile(folder, BuildPointFileName(local, language, subject),
                         BuildPointFileJson(strokes.x, strokes.y, strokes.p), path)) {
      QZLOG("Warning==>SubmitStrokesForRecg Point File Failed:" << board->m_strBoardId << " " << folder);
    } else {
      // Paths are UTF-8 already.
      sent = m_link.Client().SendRecg(0, language, subject, "", task, board->m_strBoardId, path);
      if (!sent) QZLOG("Warning==>SubmitStrokesForRecg Not Sent:" << board->m_strBoardId << " " << path);
    }
  }
  // A request that did not go out leaves nothing to wait for: the board keeps
  // its strokes and may submit again.
  if (!sent && board->IsWaiting()) board->ResumeRecording();
  return sent;
}

void CRecognitionFlow::HandleRecgReq(std::uint32_t connId, const CJWRecgReqMsg& msg) {
  m_ui.AssertCurrent();
  (void)connId;
  (void)msg;
}

// ---- Batch path (nothing in the program starts it) ------------------------------------

bool CRecognitionFlow::BuildBatchRecgRequest(const std::shared_ptr<tagQZBoardInfo>& board, int subject,
                                             const std::string& extend) {
  m_ui.AssertCurrent();
  if (!board) return false;
  const int first = board->GetStrokeFirstIndex();
  const int end = std::min(board->GetStrokeEndIndex(), board->GetPointCount() - 1);
  if (end <= first) return false;
  std::vector<RecgStrokeLine> strokes;
  RecgStrokeLine line;
  bool inStroke = false;
  for (int i = std::max(first, 0); i <= end; ++i) {
    const tagQZDataPacket* pt = board->GetPoint(i);
    const tagRecgNormPoint norm{pt->m_fNormFlipY, pt->m_fNormX};
    if (pt->m_byStatus == kPenDown) {
      line.assign(2, norm);
      inStroke = true;
    } else if (inStroke && pt->m_byStatus == kPenMove) {
      line.push_back(norm);
      if (pt->m_byBitsB == 5) line.push_back(norm);
    } else if (inStroke && pt->m_byStatus == kPenUp) {
      line.push_back(norm);
      line.push_back(norm);
      strokes.push_back(std::move(line));
      line.clear();
      inStroke = false;
    }
  }
  if (strokes.empty()) return false;
  auto request = std::make_unique<tagQZRemoteRecgRequestProcStruct>();
  request->m_nSubject = subject;
  request->AddItem(std::make_unique<tagQZRemoteRecgRequestDataStruct>(
      -1, board->m_strBoardId, extend, "", std::move(strokes),
      [this](int index, const std::string& userId, const std::string& task, const std::string& content) {
        BatchRecgResultCallback(index, userId, task, content);
      }));
  return SubmitBatchRecgRequest(std::move(request));
}

bool CRecognitionFlow::SubmitBatchRecgRequest(std::unique_ptr<tagQZRemoteRecgRequestProcStruct> request) {
  m_ui.AssertCurrent();
  if (!request || request->m_vecItems.empty()) return false;
  // A request that was not sent is not kept: nothing would ever finish it.
  if (!m_link.Client().SendRecgRequest(request.get())) return false;
  const std::string uuid = request->m_strUuid;
  m_mapBatchRequests[uuid] = std::move(request);
  return true;
}

void CRecognitionFlow::ApplyBatchRecgResults(std::uint32_t connId, const tagRecgBatchResults& results) {
  m_ui.AssertCurrent();
  (void)connId;
  auto it = m_mapBatchRequests.find(results.uuid);
  if (it == m_mapBatchRequests.end()) return;
  tagQZRemoteRecgRequestProcStruct& request = *it->second;
  const std::size_t n = std::min({results.indexes.size(), results.userIds.size(), results.tasks.size(),
                                  results.contents.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const int index = results.indexes[i];
    if (index < 0 || index >= request.m_nItemCount ||
        static_cast<std::size_t>(index) >= request.m_vecItems.size()) {
      continue;
    }
    tagQZRemoteRecgRequestDataStruct& item = *request.m_vecItems[static_cast<std::size_t>(index)];
    item.m_strResult = results.contents[i];
    ++request.m_nResultCount;
    if (item.m_fnResult) item.m_fnResult(index, results.userIds[i], results.tasks[i], results.contents[i]);
  }
}

void CRecognitionFlow::UpdateBatchRecgState(std::uint32_t connId, const std::string& uuid, int state) {
  m_ui.AssertCurrent();
  (void)connId;
  auto it = m_mapBatchRequests.find(uuid);
  if (it == m_mapBatchRequests.end()) return;
  tagQZRemoteRecgRequestProcStruct& request = *it->second;
  if (state == 0) {
    request.SetAccepted();
  } else if (state == 1) {
    request.SetFinished();
    request.ReleaseItems();
    m_mapBatchRequests.erase(it);
  } else if (state < 0) {
    request.m_nError = state;
    request.ReleaseItems();
    m_mapBatchRequests.erase(it);
  }
}

void CRecognitionFlow::BatchRecgResultCallback(int index, const std::string& userId, const std::string& task,
                                               const std::string& content) {
  m_ui.AssertCurrent();
  (void)index;
  ApplyRecgResult(userId, task, content);
}

const tagQZRemoteRecgRequestProcStruct* CRecognitionFlow::FindBatchRecgRequest(const std::string& uuid) const {
  m_ui.AssertCurrent();
  auto it = m_mapBatchRequests.find(uuid);
  return it == m_mapBatchRequests.end() ? nullptr : it->second.get();
}
