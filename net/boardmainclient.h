// Registers the server's boards with an upstream class server: sends init-client
// (0), board states (9) and init-boards (12); posts replies 1, 13 and 15 as code 5.
#pragma once

#include <memory>
#include <vector>

#include "net/clientbase.h"

struct tagQZBoardInfo;

class CBoardMainClient final : public CClientBase {
 public:
  explicit CBoardMainClient(IEventSink& sink) : CClientBase(sink, 1) {}
  ~CBoardMainClient() override { Stop(); }

  bool SendComMsg(CQZComMsg& msg) override;
  int HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) override;
  // One type-9 message with each board's id, state and connections; nothing for
  // an empty list. Any thread.
  bool SendBoardsState(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards);
};
