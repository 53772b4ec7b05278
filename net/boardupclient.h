// Uploads the boards' pen points to an upstream class server: sends init-client
// (0) and board data packets (7); posts replies 1 and 8 as code 6.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/clientbase.h"

struct tagQZBoardInfo;
class CJWBoardsDataPacketReplyMsg;
class CUploadTable;

class CJWBoardsDataPacketMsg;

class CBoardUpClient final : public CClientBase {
 public:
  // uploads: where each board's upload stands, shared with the main client; it
  // outlives this client.
  CBoardUpClient(IEventSink& sink, CUploadTable& uploads) : CClientBase(sink, 2), m_uploads(uploads) {}
  ~CBoardUpClient() override;

  bool SendComMsg(CQZComMsg& msg) override;
  // Frames the message with its points as raw tail, frees its packet data, sends.
  // Any thread.
  bool SendUpBoardsDataMsg(CJWBoardsDataPacketMsg& msg);
  int HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) override;

  // Appends a board to the upload list (null is ignored). Any thread.
  void AddBoard(std::shared_ptr<tagQZBoardInfo> board);
  // A copy of the upload list. Any thread.
  std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards() const;
  // Each acknowledgement asks the first listed board with that id whose upstream
  // sequence base is known to upload again from the acknowledged point. Any thread.
  void ApplyBoardsDataReply(const CJWBoardsDataPacketReplyMsg* reply);

  // With the flag set: state 3 and an upload thread that pumps while the link is
  // up (joining the previous one first). Hub threads, not the socket thread.
  void StartUpload(bool flag);
  // One pass: up to kPointsPerPass points of each listed board whose sequence base
  // is known, sent as one type-7 message. True when something was sent. The
  // upload thread (tests: any one thread): the one thread that passes over the
  // table's cursors.
  bool PumpUpBoardsData();
  static constexpr int kPointsPerPass = 10;

 private:
  CUploadTable& m_uploads;
  mutable std::mutex m_boardsMutex;
  std::vector<std::shared_ptr<tagQZBoardInfo>> m_vecBoards;
  std::mutex m_threadMutex;
  std::thread m_uploadThread;
};
