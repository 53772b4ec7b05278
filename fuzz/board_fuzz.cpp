// libFuzzer entry: a board's byte stream through the identification and board
// parsers and the pen decoder, cut into chunks as a socket might deliver it. The
// parsers' tails must stay within their buffers, every stored point must carry a
// status the consumers know, and ids must fit the record.
#include <cstdlib>
#include <memory>

#include "common/serverconfig.h"
#include "fuzz/fuzzinput.h"
#include "net/qzboardinfo.h"
#include "net/wfserver.h"
#include "tools/manualexecutor.h"
#include "tools/testboardhub.h"

namespace {

bool RunCase(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return true;
  CServerConfig config;  // ranges shared by all boards start at their defaults
  CManualExecutor ui;  // the thread that makes the server is its UI thread
  CTestBoardHub hub;
  CWFServer server(&hub, &hub, ui);
  WFClientStruct client(0, 1, "fuzz");
  bool ok = true;
  qzfuzz::ForEachChunk(data + 1, size - 1, data[0], [&](const std::uint8_t* chunk, std::size_t length) {
    // The receive handler never hands a parser more than one chunk of 1024 bytes.
    for (std::size_t done = 0; done < length; done += CWFServer::kChunk) {
      const int n = static_cast<int>(std::min<std::size_t>(CWFServer::kChunk, length - done));
      if (client.m_bIdentified) {
        server.ParseBoardFrames(client, chunk + done, n);
      } else {
        server.ParseIdentifyFrames(client, chunk + done, n);
      }
      if (client.m_nBuffered < 0 || client.m_nBuffered >= CWFServer::kIdentifyTailMax) ok = false;
      if (client.m_nRecvLen < 0 || client.m_nRecvLen >= CWFServer::kBoardTailMax) ok = false;
    }
  });
  for (const auto& board : hub.GetBoards()) {
    if (board->m_strBoardId.empty() || board->m_strBoardId.size() > tagQZBoardInfo::kIdMax) ok = false;
    if (board->GetStrengthText().size() > tagQZBoardInfo::kIdMax) ok = false;
    for (int i = 0; i < board->GetPointCount(); ++i) {
      const int status = board->GetPoint(i)->m_byStatus;
      if (status < kPenHover || status > kPenCounter) ok = false;
    }
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!RunCase(data, size)) std::abort();
  return 0;
}
