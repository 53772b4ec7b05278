// Question messages (types 120 to 128), the answer card's blob descriptor and the
// answer list (types 129, 130). Encoding and decoding are in common/msgcodec.h.
//
// Defaults: the sixteen common elements start as listed below under both
// constructors (kind, number and status -1, action 0; the id constructor then sets
// the kind). Kind-specific integers start at 0 under the default constructor and
// at the values of the sender's table under the id constructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/qzcommsg.h"

struct tagUserAnswerInfo;

class CQZTMMsg : public CQZComMsg {
 public:
  std::string m_strQuestionId;
  std::int32_t m_nKind = -1;  // 0 to 8
  std::string m_strText1;
  std::string m_strText2;
  std::string m_strText3;
  std::string m_strText4;
  std::string m_strText5;  // recognition setting: not empty means recognise answers
  std::string m_strText6;
  std::int32_t m_nNumber = -1;
  std::int32_t m_nStatus = -1;  // 1 start, 2 continue, 3 end, 4 forced end
  std::int32_t m_nStartTime = 0;
  std::int32_t m_nUpdateTime = 0;
  std::int32_t m_nSpare = 0;
  std::int32_t m_nAction = 0;  // received card: 0 start, 2 end, 3 force-end; built: 4

 protected:
  CQZTMMsg() = default;
  CQZTMMsg(std::string id, std::int32_t type, std::int32_t kind)
      : CQZComMsg(std::move(id), type), m_nKind(kind) {}
};

class CQZTMYesNoMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMYesNo;
  static constexpr std::int32_t kKind = 0;
  CQZTMYesNoMsg() = default;
  explicit CQZTMYesNoMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::int32_t m_nAnswer = 0;  // 0 yes "T", 1 no "F", 2 accepted without a letter
};

class CQZTMRadioMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMRadio;
  static constexpr std::int32_t kKind = 1;
  CQZTMRadioMsg() = default;
  explicit CQZTMRadioMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind), m_nAnswer(-1) {}
  std::vector<std::string> m_vecOptions;
  std::int32_t m_nAnswer = 0;  // answer index
};

class CQZTMCheckMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMCheck;
  static constexpr std::int32_t kKind = 2;
  CQZTMCheckMsg() = default;
  explicit CQZTMCheckMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::vector<std::string> m_vecOptions;
  std::vector<std::int32_t> m_vecAnswers;  // one per option, 1 or more marks a right one
};

class CQZTMInputMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMInput;
  static constexpr std::int32_t kKind = 3;
  CQZTMInputMsg() = default;
  explicit CQZTMInputMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::int32_t m_nBlankCount = 0;
  std::vector<std::string> m_vecAnswers;
};

class CQZTMWriteMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMWrite;
  static constexpr std::int32_t kKind = 4;
  CQZTMWriteMsg() = default;
  explicit CQZTMWriteMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::string m_strFirst;
  std::string m_strSecond;
  std::int32_t m_nValue = 0;
  std::string m_strThird;     // no description field: sent empty
  std::int32_t m_nValue2 = 0;  // no description field: sent 0
};

class CQZTMListenMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMListen;
  static constexpr std::int32_t kKind = 5;
  CQZTMListenMsg() = default;
  explicit CQZTMListenMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::string m_strText;
  std::int32_t m_nCount = 0;
  std::vector<std::string> m_vecAnswers;
};

class CQZTMMemoryMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMMemory;
  static constexpr std::int32_t kKind = 6;
  CQZTMMemoryMsg() = default;
  explicit CQZTMMemoryMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::string m_strFirst;
  std::string m_strSecond;
  std::int32_t m_nValue = 0;
};

class CQZTMCompMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMComp;
  static constexpr std::int32_t kKind = 7;
  CQZTMCompMsg() = default;
  explicit CQZTMCompMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}
  std::string m_strFirst;
  std::string m_strSecond;
  std::int32_t m_nValue = 0;
};

// Descriptor of one question blob of an answer card; the blob itself travels in
// the card frame's raw tail.
struct tagQZTMDataPacket {
  tagQZTMDataPacket() = default;
  tagQZTMDataPacket(std::int32_t type, std::int32_t kind) : m_nType(type), m_nKind(kind) {}

  // Copies the bytes and sets the length; no bytes: nothing.
  void SetData(const std::uint8_t* bytes, std::size_t length);
  // Frees the blob; type, kind and length become 0.
  void Release();

  std::int32_t m_nType = 0;
  std::int32_t m_nKind = 0;
  std::int32_t m_nLength = 0;
  std::vector<std::uint8_t> m_vecData;  // not sent as an element
};

class CQZTMPaperMsg : public CQZTMMsg {
 public:
  static constexpr std::int32_t kType = kQZTMPaper;
  static constexpr std::int32_t kKind = 8;
  CQZTMPaperMsg() = default;
  explicit CQZTMPaperMsg(std::string id) : CQZTMMsg(std::move(id), kType, kKind) {}

  // Packs the question alone as the card's next blob and adds its length to the
  // blob total; false (nothing added) when the question cannot be packed.
  bool AppendQuestion(const CQZTMMsg& question);
  // Releases every blob and empties the list; the blob total keeps its value.
  void ReleaseData() override;

  std::string m_strTitle;
  std::int32_t m_nValue1 = 0;
  std::int32_t m_nValue2 = 0;
  std::int32_t m_nValue3 = 0;
  std::vector<tagQZTMDataPacket> m_vecBlobs;
  std::int32_t m_nBlobTotal = 0;
};

// One member's answer to one question (a record inside types 129 and 130).
struct CQZTMUserAnswerInfoMsg {
  std::string m_strBoardKey;
  std::uint8_t m_byKind = 0;
  std::string m_strQuestionId;
  std::int32_t m_nCreateTick = 0;
  std::int32_t m_nLastTick = 0;
  std::int32_t m_nSeconds = 0;
  std::int32_t m_nResult = 0;  // -1 not judged, 0 right, 1 wrong, 2 no answer, 3 answered
  std::string m_strAnswer1;    // element 8: the answer record's right answer
  std::string m_strAnswer2;    // element 9: the member's answer text
  std::string m_strAnswer3;    // element 10: first detail text
  std::string m_strAnswer4;    // element 11: second detail text
  std::int32_t m_nFinalValue = 0;  // element 12: the answer record's detail value
};

// The item of an answer record: the creation and last ticks, the seconds and the
// result, then the right answer, the answer, both detail texts and the detail
// value (the pending choice and the start tick are not sent).
CQZTMUserAnswerInfoMsg MakeAnswerItem(const tagUserAnswerInfo& answer);

class CQZTMUserAnswerInfoReplyMsg : public CQZComMsg {
 public:
  CQZTMUserAnswerInfoReplyMsg() = default;
  explicit CQZTMUserAnswerInfoReplyMsg(std::string id)
      : CQZComMsg(std::move(id), kQZTMUserAnswerInfoReply) {}
  std::vector<CQZTMUserAnswerInfoMsg> m_vecAnswers;
};

class CQZTMUserAnswerInfosBroadMsg : public CQZComMsg {
 public:
  CQZTMUserAnswerInfosBroadMsg() = default;
  explicit CQZTMUserAnswerInfosBroadMsg(std::string id)
      : CQZComMsg(std::move(id), kQZTMUserAnswerInfosBroad) {}
  std::vector<CQZTMUserAnswerInfoMsg> m_vecAnswers;
};
