// Base of every framed message of the work-client link, and of CPVServerMsg.
#pragma once

#include <cstdint>
#include <string>

class CQZComMsg {
 public:
  CQZComMsg() = default;
  CQZComMsg(std::string id, std::int32_t type) : m_strMsgId(std::move(id)), m_nType(type) {}
  virtual ~CQZComMsg() = default;

  // Frees buffers held beside the serialised fields; harmless when called twice.
  virtual void ReleaseData() {}

  std::string m_strMsgId;
  std::int32_t m_nType = -1;
};
