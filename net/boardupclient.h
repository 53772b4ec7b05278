// Uploads the boards' pen points to an upstream class server: sends init-client
// (0) and board data packets (7); posts replies 1 and 8 as code 6.
#pragma once

#include "net/clientbase.h"

class CJWBoardsDataPacketMsg;

class CBoardUpClient final : public CClientBase {
 public:
  explicit CBoardUpClient(IEventSink& sink) : CClientBase(sink, 2) {}
  ~CBoardUpClient() override { Stop(); }

  bool SendComMsg(CQZComMsg& msg) override;
  // Frames the message with its points as raw tail, frees its packet data, sends.
  // Any thread.
  bool SendUpBoardsDataMsg(CJWBoardsDataPacketMsg& msg);
  int HandlePacket(const std::uint8_t* body, std::size_t length, std::uint8_t type) override;
};
