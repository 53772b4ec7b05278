// Registers the server's boards with an upstream class server: sends init-client
// (0), board states (9) and init-boards (12); posts replies 1, 13 and 15 as code 5.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/clientbase.h"

struct tagQZBoardInfo;
class CJWInitBoardsReplyMsg;
class CUploadTable;

class CBoardMainClient final : public CClientBase {
 public:
  // The hub's boards, taken under the hub's lock by the hub's own function.
  using BoardSource = std::function<std::vector<std::shared_ptr<tagQZBoardInfo>>()>;

  // uploads: where each board's upload stands, shared with the up client; it
  // outlives this client. startTick: the configuration's start tick, from which
  // board times count.
  CBoardMainClient(IEventSink& sink, CUploadTable& uploads, BoardSource boards = {}, std::uint32_t startTick = 0)
      : CClientBase(sink, 1), m_uploads(uploads), m_boards(std::move(boards)), m_nStartTick(startTick) {}
  ~CBoardMainClient() override { Stop(); }

  bool SendComMsg(CQZComMsg& msg) override;
  int HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) override;
  // One type-9 message with each board's id, state and connections; nothing for
  // an empty list. Any thread.
  bool SendBoardsState(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards);
  // One type-12 message describing the boards; nothing for an empty list. Any thread.
  bool SendInitBoards(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards);
  // With the flag set: state 3 and SendInitBoards with all of the hub's boards.
  void BeginInitBoards(bool flag);
  // Stores each known board's upstream id, time offset, sequence base and upload
  // position from the reply. Any thread.
  void ApplyInitBoardsReply(const CJWInitBoardsReplyMsg* reply);
  // Every hub board forgets its upstream id and upload progress.
  void ResetBoardsUpload() override;

 private:
  std::vector<std::shared_ptr<tagQZBoardInfo>> Boards() const { return m_boards ? m_boards() : decltype(m_boards())(); }
  int Now() const;

  CUploadTable& m_uploads;
  const BoardSource m_boards;
  const std::uint32_t m_nStartTick;
};
