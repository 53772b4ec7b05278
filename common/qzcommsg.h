// Base of every framed message of the work-client link, and of CPVServerMsg.
#pragma once

#include <cstdint>
#include <string>

// Type codes: the second element of every body and the type byte of its frame.
enum QZMsgType : std::int32_t {
  kJWInitClient = 0,
  kJWInitClientReply = 1,
  kJWInitMeeting = 2,
  kJWInitMeetingReply = 3,
  kJWInitMembers = 4,
  kJWUnitMembers = 5,
  kJWMembersState = 6,
  kJWBoardsDataPacket = 7,
  kJWBoardsDataPacketReply = 8,
  kJWBoardsStatePacket = 9,
  kJWAddDownBoards = 10,
  kJWAddDownBoardsReply = 11,
  kJWInitBoards = 12,
  kJWInitBoardsReply = 13,
  kJWUnitMeeting = 14,
  kJWUnitMeetingReply = 15,
  kJWPush = 16,
  kJWPushReply = 17,
  kJWRecgReq = 18,
  kJWRecgResp = 19,
  kQZTMYesNo = 120,
  kQZTMRadio = 121,
  kQZTMCheck = 122,
  kQZTMInput = 123,
  kQZTMWrite = 124,
  kQZTMListen = 125,
  kQZTMMemory = 126,
  kQZTMComp = 127,
  kQZTMPaper = 128,
  kQZTMUserAnswerInfoReply = 129,
  kQZTMUserAnswerInfosBroad = 130,
  kPVServer = 131,
};

// Owned by one thread at a time: the receiving socket thread until posted, then
// the UI thread; a sender owns what it builds. Deleting through this base reaches
// the derived class.
class CQZComMsg {
 public:
  CQZComMsg() = default;
  CQZComMsg(std::string id, std::int32_t type) : m_strMsgId(std::move(id)), m_nType(type) {}
  virtual ~CQZComMsg() = default;
  CQZComMsg(const CQZComMsg&) = default;
  CQZComMsg& operator=(const CQZComMsg&) = default;
  CQZComMsg(CQZComMsg&&) = default;
  CQZComMsg& operator=(CQZComMsg&&) = default;

  // Frees buffers held beside the serialised fields; harmless when called twice.
  virtual void ReleaseData() {}

  std::string m_strMsgId;
  std::int32_t m_nType = -1;
};

// One JSON text received from the recognition service; never framed.
class CPVServerMsg : public CQZComMsg {
 public:
  CPVServerMsg() = default;
  explicit CPVServerMsg(std::string id) : CQZComMsg(std::move(id), kPVServer) {}

  std::string m_strText;
};
