// Link messages (type codes 0 to 19) and the records nested in them. Each class
// holds its body's elements after id and type, in wire order; encoding and
// decoding are in common/msgcodec.h. Constructors: the one with an id sets the
// type code and the sender's defaults; the default one leaves the type at -1 and
// every integer at 0, ready for decoding.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/qzcommsg.h"
#include "common/useranswerinfo.h"

struct tagNameFlagItem {
  std::string m_strText;
  std::uint8_t m_byFlag = 0;
};

// A member: the first ten fields travel in messages (in this order); the rest is
// the hub's own state of the member, never encoded. The hub's member map owns the
// records; meetings only list them.
struct tagUserBoardInfo {
  tagUserBoardInfo() = default;
  tagUserBoardInfo(std::string meetingId, std::string userId, std::string boardKey)
      : m_strMeetingId(std::move(meetingId)),
        m_strUserId(std::move(userId)),
        m_strBoardKey(std::move(boardKey)) {}

  // Linked: the member's board record has given it its number text.
  bool IsLinked() const { return !m_strLinkText.empty(); }
  // The ten wire fields only, for a message (no question state, no answers).
  tagUserBoardInfo WireCopy() const;

  // A question begins for the member: it becomes the current and the last
  // question, with nothing browsed.
  void BeginQuestion(const std::string& questionId, int sequence, int pointCount);
  // The last-answer summary starts over for that question.
  void ResetLastAnswer(const std::string& questionId, int sequence);
  // No current question any more; the question point count takes the value.
  void CloseQuestion(int value);
  // Back to answering (input mode 0), no recognised text.
  void ClearInput();
  // A fresh answer record for the question, replacing an earlier one for the
  // same id. The pointer stays valid until that question's record is replaced
  // or the answers are cleared.
  tagUserAnswerInfo* AddAnswer(int kind, const std::string& questionId);
  // The answer record of the question, or null.
  tagUserAnswerInfo* FindAnswer(const std::string& questionId);
  void ClearAnswers();
  // Forgets the link, the meeting, the question state and the answers; value,
  // user id, board key, current sequence, browsed question and name item stay.
  void Reset();

  // ---- Wire fields ----
  std::uint32_t m_dwValue = 0;  // connection id of the announcing meeting client
  std::string m_strMeetingId;
  std::string m_strUserId;
  std::string m_strBoardKey;
  std::string m_strLinkText;
  std::uint8_t m_byBoardMode = 0;
  std::uint8_t m_byBoardState = 0;
  std::int32_t m_nPointCount = 0;
  std::uint64_t m_ullTimeBase = 0;
  tagNameFlagItem m_nameItem;

  // ---- Hub state ----
  std::string m_strCurQuestionId;
  int m_nCurQuestionSeq = -1;
  std::string m_strBrowseQuestionId;  // ended card's question shown by paging
  int m_nStartPointCount = 0;
  int m_nQuestionPointCount = 0;
  int m_nInputMode = 0;  // 0 answering, 1 Wi-Fi name, 2 name recognised, 3 subject
  std::string m_strRecgText;
  std::string m_strLastQuestionId;
  int m_nLastQuestionSeq = 0;
  std::string m_strLastRightAnswer;
  std::string m_strLastAnswer;
  int m_nLastResult = -1;
  int m_nLastSeconds = 0;
  // By question id; node-based, so record pointers survive other insertions.
  std::map<std::string, tagUserAnswerInfo> m_mapAnswers;
};

struct tagMsgColorOption {
  std::int32_t m_nIndex = 0;
  std::uint8_t m_byBackground = 0;  // exactly 1 colours the background
  std::uint32_t m_dwColor = 0;      // RGB565 in the low 16 bits
};

struct tagRecgOption {
  std::string m_strBoardKey;
  std::int32_t m_nValue1 = 0;
  std::int32_t m_nValue2 = 0;
  std::string m_strText;
};

struct tagBoardInitInfo {
  std::string m_strBoardId;
  std::string m_strNumber;
  std::uint8_t m_byMode = 0;
  std::uint8_t m_byState = 0;
  std::uint8_t m_byConnCount = 0;
  std::uint32_t m_dwServerTime = 0;
  std::int32_t m_nTimeOffset = 0;
};

struct tagBoardInitReplyInfo {
  std::string m_strBoardId;
  std::string m_strText;
  std::int32_t m_nValue = 0;
  std::uint32_t m_dwTime = 0;
  std::int32_t m_nOffset = 0;
};

struct tagBoardStateInfo {
  std::string m_strBoardId;
  std::uint8_t m_byState = 0;
  std::uint8_t m_byConnCount = 0;
};

// One board's points in a data packet. The packed points travel as raw bytes
// behind the message's msgpack part, not as an element.
struct tagJWBoardDataPacket {
  tagJWBoardDataPacket() = default;
  explicit tagJWBoardDataPacket(std::string boardId) : m_strBoardId(std::move(boardId)) {}

  // Appends one packed point: its bytes, its record length and the byte total.
  void AppendRecord(const std::uint8_t* bytes, std::size_t length);
  // Frees the data and sets the byte total to 0.
  void ReleaseData();

  std::string m_strBoardId;
  std::int32_t m_nFirstSeq = 0;
  std::vector<std::int32_t> m_vecRecordLens;
  std::int32_t m_nTotal = 0;
  std::vector<std::uint8_t> m_vecData;  // not sent as an element
};

struct tagJWBoardDataReplyPacket {
  std::string m_strBoardId;
  std::int32_t m_nAckSeq = 0;
};

// One pen point packed alone as a 7-element array: the unit of type 7's raw bytes.
struct PackedPenPoint {
  std::uint32_t m_dwTime = 0;
  std::uint8_t m_byStatus = 0;  // frame bits << 4 | pen status
  float m_fX = 0;
  float m_fY = 0;
  float m_fPressure = 0;
  std::uint8_t m_byKey1 = 0;
  std::uint8_t m_byKey2 = 0;
};

class CJWInitClientMsg : public CQZComMsg {
 public:
  CJWInitClientMsg() = default;
  explicit CJWInitClientMsg(std::string id) : CQZComMsg(std::move(id), kJWInitClient) {}
  std::int32_t m_nClientKind = 0;  // 3 meeting client, 4 data client
};

class CJWInitClientReplyMsg : public CQZComMsg {
 public:
  CJWInitClientReplyMsg() = default;
  explicit CJWInitClientReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWInitClientReply) {}
  std::int32_t m_nState = 0;
  std::uint32_t m_dwServerTime = 0;
};

class CJWInitMeetingMsg : public CQZComMsg {
 public:
  CJWInitMeetingMsg() = default;
  explicit CJWInitMeetingMsg(std::string id) : CQZComMsg(std::move(id), kJWInitMeeting), m_nMode(-1) {}
  std::string m_strMeetingId;
  std::string m_strMeetingName;
  std::int32_t m_nMode = 0;  // 1 open, 2 join
  std::vector<tagUserBoardInfo> m_vecMembers;
};

class CJWInitMeetingReplyMsg : public CQZComMsg {
 public:
  CJWInitMeetingReplyMsg() = default;
  explicit CJWInitMeetingReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWInitMeetingReply) {}
  std::uint8_t m_byResult = 0;
  std::string m_strMeetingId;
  std::uint32_t m_dwConnId = 0;
  std::uint64_t m_ullFirstTime = 0;
  std::uint64_t m_ullSecondTime = 0;  // every builder sets it
  std::vector<tagUserBoardInfo> m_vecMembers;
};

class CJWInitMembersMsg : public CQZComMsg {
 public:
  CJWInitMembersMsg() = default;
  explicit CJWInitMembersMsg(std::string id) : CQZComMsg(std::move(id), kJWInitMembers) {}
  std::string m_strMeetingId;
  std::vector<tagUserBoardInfo> m_vecMembers;
};

class CJWUnitMembersMsg : public CQZComMsg {
 public:
  CJWUnitMembersMsg() = default;
  explicit CJWUnitMembersMsg(std::string id) : CQZComMsg(std::move(id), kJWUnitMembers) {}
  std::string m_strMeetingId;
  std::vector<tagUserBoardInfo> m_vecMembers;
};

class CJWMembersStateMsg : public CQZComMsg {
 public:
  CJWMembersStateMsg() = default;
  explicit CJWMembersStateMsg(std::string id) : CQZComMsg(std::move(id), kJWMembersState) {}
  std::string m_strMeetingId;
  std::vector<std::string> m_vecBoardKeys;
  std::vector<std::uint8_t> m_vecStates;  // one byte per board key, sent as bin
};

// Framed with its packets' data as the raw tail.
class CJWBoardsDataPacketMsg : public CQZComMsg {
 public:
  CJWBoardsDataPacketMsg() = default;
  explicit CJWBoardsDataPacketMsg(std::string id) : CQZComMsg(std::move(id), kJWBoardsDataPacket) {}
  // Frees every packet's data; the packets stay in the list.
  void ReleaseData() override;
  std::vector<tagJWBoardDataPacket> m_vecPackets;
  std::int32_t m_nRawTotal = 0;
};

class CJWBoardsDataPacketReplyMsg : public CQZComMsg {
 public:
  CJWBoardsDataPacketReplyMsg() = default;
  explicit CJWBoardsDataPacketReplyMsg(std::string id)
      : CQZComMsg(std::move(id), kJWBoardsDataPacketReply) {}
  std::vector<tagJWBoardDataReplyPacket> m_vecReplies;
};

class CJWBoardsStatePacketMsg : public CQZComMsg {
 public:
  CJWBoardsStatePacketMsg() = default;
  explicit CJWBoardsStatePacketMsg(std::string id) : CQZComMsg(std::move(id), kJWBoardsStatePacket) {}
  std::vector<tagBoardStateInfo> m_vecBoards;
};

class CJWAddDownBoardsMsg : public CQZComMsg {
 public:
  CJWAddDownBoardsMsg() = default;
  explicit CJWAddDownBoardsMsg(std::string id) : CQZComMsg(std::move(id), kJWAddDownBoards) {}
  std::string m_strMeetingId;
  std::uint32_t m_dwValue = 0;
  std::vector<std::string> m_vecBoardIds;
  std::vector<std::int32_t> m_vecStartPositions;
};

// Never built, encoded or decoded: it has no body layout.
class CJWAddDownBoardsReplyMsg : public CQZComMsg {
 public:
  CJWAddDownBoardsReplyMsg() = default;
  explicit CJWAddDownBoardsReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWAddDownBoardsReply) {}
  std::uint8_t m_byFlag = 0;
  std::vector<std::string> m_vecTexts;
};

class CJWInitBoardsMsg : public CQZComMsg {
 public:
  CJWInitBoardsMsg() = default;
  explicit CJWInitBoardsMsg(std::string id) : CQZComMsg(std::move(id), kJWInitBoards) {}
  std::vector<tagBoardInitInfo> m_vecBoards;
};

class CJWInitBoardsReplyMsg : public CQZComMsg {
 public:
  CJWInitBoardsReplyMsg() = default;
  explicit CJWInitBoardsReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWInitBoardsReply) {}
  std::vector<tagBoardInitReplyInfo> m_vecBoards;
};

class CJWUnitMeetingMsg : public CQZComMsg {
 public:
  CJWUnitMeetingMsg() = default;
  explicit CJWUnitMeetingMsg(std::string id) : CQZComMsg(std::move(id), kJWUnitMeeting) {}
  std::string m_strMeetingId;
  std::string m_strText;
  std::int32_t m_nEndFlag = 0;  // 1 ends the program after the meeting
};

class CJWUnitMeetingReplyMsg : public CQZComMsg {
 public:
  CJWUnitMeetingReplyMsg() = default;
  explicit CJWUnitMeetingReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWUnitMeetingReply) {}
  std::string m_strMeetingId;
  std::string m_strText;
  std::int32_t m_nEndFlag = 0;
};

class CJWPushMsg : public CQZComMsg {
 public:
  CJWPushMsg() = default;
  explicit CJWPushMsg(std::string id) : CQZComMsg(std::move(id), kJWPush) {}
  std::int32_t m_nPosition = 0;
  std::int32_t m_nFontFlag = 0;  // 0 large font, anything else normal
  std::string m_strText;         // GBK
  std::vector<std::string> m_vecBoardKeys;  // empty: every member
  std::vector<tagMsgColorOption> m_vecColors;
};

class CJWPushReplyMsg : public CQZComMsg {
 public:
  CJWPushReplyMsg() = default;
  explicit CJWPushReplyMsg(std::string id) : CQZComMsg(std::move(id), kJWPushReply) {}
  std::string m_strPushId;
  std::int32_t m_nResult = 0;
};

class CJWRecgReqMsg : public CQZComMsg {
 public:
  CJWRecgReqMsg() = default;
  explicit CJWRecgReqMsg(std::string id) : CQZComMsg(std::move(id), kJWRecgReq) {}
  std::int32_t m_nValue = 0;
  std::int32_t m_nMode = 0;
  std::vector<tagRecgOption> m_vecOptions;
};

class CJWRecgRespMsg : public CQZComMsg {
 public:
  CJWRecgRespMsg() = default;
  explicit CJWRecgRespMsg(std::string id) : CQZComMsg(std::move(id), kJWRecgResp) {}
  std::string m_strBoardId;
  std::string m_strText2;  // always sent empty
  std::string m_strText;
};

// No fields and no body layout; its type stays -1.
class CJWDataPacketMsg : public CQZComMsg {
 public:
  CJWDataPacketMsg() = default;
  explicit CJWDataPacketMsg(std::string id) : CQZComMsg(std::move(id), -1) {}
};
