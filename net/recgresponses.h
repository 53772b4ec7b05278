// A recognised text for a work client that asked for it ("USER="): the work
// server implements it, the recognition flow is handed it.
#pragma once

#include <cstdint>
#include <string>

class IRecgResponses {
 public:
  virtual ~IRecgResponses() = default;
  // One recognition response (text GBK) to the work connection of that id;
  // nothing when it is gone. Any thread; the registry's lock not held.
  virtual void SendRecgResp(std::uint32_t connId, const std::string& boardId, const std::string& text) = 0;
};
