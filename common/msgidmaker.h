// Message ids of one sending object: its owner id (the last six characters of a
// fresh GUID text) followed directly by a decimal counter that is increased
// before use, so the first id ends in 1. The work server, the upstream clients,
// the recognition client and the test question dialog each own one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CMsgIdMaker {
 public:
  // Takes the owner id from a fresh GUID text.
  CMsgIdMaker();
  explicit CMsgIdMaker(std::string ownerId);
  CMsgIdMaker(const CMsgIdMaker&) = delete;
  CMsgIdMaker& operator=(const CMsgIdMaker&) = delete;

  // Any thread: every call returns a different id.
  std::string NextMsgId();
  // Any thread.
  const std::string& OwnerId() const { return m_strOwnerId; }

 private:
  const std::string m_strOwnerId;
  std::atomic<std::int32_t> m_nCounter{0};
};

// The last six characters of a fresh GUID text: the id of an owner of ids.
std::string NewOwnerId();
