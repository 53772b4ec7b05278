#include "common/msgcodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <msgpack.hpp>

#include "common/msgpacklimits.h"

namespace {

// Growable output for msgpack's packer: appends to the caller's vector, which is
// grown in steps and cut to the written length when the sink goes away, so that
// the many small writes of a body are plain copies.
class CByteSink {
 public:
  explicit CByteSink(std::vector<std::uint8_t>& out) : out_(out), used_(out.size()) {}
  ~CByteSink() { out_.resize(used_); }
  CByteSink(const CByteSink&) = delete;
  CByteSink& operator=(const CByteSink&) = delete;

  void write(const char* p, std::size_t n) {
    if (n == 0) return;  // an empty bin may come with no pointer at all
    if (out_.size() - used_ < n) out_.resize(std::max(out_.size() * 2, used_ + n + 256));
    std::memcpy(out_.data() + used_, p, n);
    used_ += n;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t used_;
};

using Packer = msgpack::packer<CByteSink>;
using Object = msgpack::object;

// ---- scalars -------------------------------------------------------------
// msgpack-c's typed pack calls choose the smallest standard form for each value.

void Put(Packer& pk, std::int32_t v) { pk.pack_int32(v); }
void Put(Packer& pk, std::uint8_t v) { pk.pack_uint8(v); }
void Put(Packer& pk, std::uint32_t v) { pk.pack_uint32(v); }
void Put(Packer& pk, std::uint64_t v) { pk.pack_uint64(v); }
// Always the 5-byte float32 form: msgpack-c's own pack_float writes whole-number
// floats as integers, which peers do not expect.
void Put(Packer& pk, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const char raw[5] = {static_cast<char>(0xCA), static_cast<char>(bits >> 24),
                       static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                       static_cast<char>(bits)};
  pk.pack_str_body(raw, sizeof raw);  // raw bytes, no header
}
void Put(Packer& pk, const std::string& s) {
  pk.pack_str(static_cast<std::uint32_t>(s.size()));
  pk.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
}
void Put(Packer& pk, const std::vector<std::uint8_t>& b) {
  pk.pack_bin(static_cast<std::uint32_t>(b.size()));
  pk.pack_bin_body(reinterpret_cast<const char*>(b.data()), static_cast<std::uint32_t>(b.size()));
}

bool Get(const Object& o, std::int32_t& v) {
  if (o.type == msgpack::type::POSITIVE_INTEGER) {
    if (o.via.u64 > static_cast<std::uint64_t>(INT32_MAX)) return false;
    v = static_cast<std::int32_t>(o.via.u64);
    return true;
  }
  if (o.type == msgpack::type::NEGATIVE_INTEGER) {
    if (o.via.i64 < INT32_MIN) return false;
    v = static_cast<std::int32_t>(o.via.i64);
    return true;
  }
  return false;
}

template <class U>
bool GetUnsigned(const Object& o, U& v) {
  if (o.type != msgpack::type::POSITIVE_INTEGER) return false;
  if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<U>::max())) return false;
  v = static_cast<U>(o.via.u64);
  return true;
}
bool Get(const Object& o, std::uint8_t& v) { return GetUnsigned(o, v); }
bool Get(const Object& o, std::uint32_t& v) { return GetUnsigned(o, v); }
bool Get(const Object& o, std::uint64_t& v) { return GetUnsigned(o, v); }

bool Get(const Object& o, float& v) {
  switch (o.type) {
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64: {
      // A double beyond float's range becomes an infinity instead of undefined behaviour.
      const double d = o.via.f64;
      if (d > std::numeric_limits<float>::max()) {
        v = std::numeric_limits<float>::infinity();
      } else if (d < std::numeric_limits<float>::lowest()) {
        v = -std::numeric_limits<float>::infinity();
      } else {
        v = static_cast<float>(d);
      }
      return true;
    }
    case msgpack::type::POSITIVE_INTEGER: v = static_cast<float>(o.via.u64); return true;
    case msgpack::type::NEGATIVE_INTEGER: v = static_cast<float>(o.via.i64); return true;
    default: return false;
  }
}

bool Get(const Object& o, std::string& s) {
  if (o.type == msgpack::type::STR) {
    s.assign(o.via.str.ptr, o.via.str.size);
    return true;
  }
  if (o.type == msgpack::type::BIN) {
    s.assign(o.via.bin.ptr, o.via.bin.size);
    return true;
  }
  return false;
}

bool Get(const Object& o, std::vector<std::uint8_t>& b) {
  const char* p = nullptr;
  std::size_t n = 0;
  if (o.type == msgpack::type::BIN) {
    p = o.via.bin.ptr;
    n = o.via.bin.size;
  } else if (o.type == msgpack::type::STR) {
    p = o.via.str.ptr;
    n = o.via.str.size;
  } else {
    return false;
  }
  b.assign(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n);
  return true;
}

// ---- records: declared here so that the list templates and visitors see them

#define QZ_RECORD_DECL(T)            \
  void Put(Packer& pk, const T& r);  \
  bool Get(const Object& o, T& r);
QZ_RECORD_DECL(tagNameFlagItem)
QZ_RECORD_DECL(tagUserBoardInfo)
QZ_RECORD_DECL(tagMsgColorOption)
QZ_RECORD_DECL(tagRecgOption)
QZ_RECORD_DECL(tagBoardInitInfo)
QZ_RECORD_DECL(tagBoardInitReplyInfo)
QZ_RECORD_DECL(tagBoardStateInfo)
QZ_RECORD_DECL(tagJWBoardDataPacket)
QZ_RECORD_DECL(tagJWBoardDataReplyPacket)
QZ_RECORD_DECL(tagQZTMDataPacket)
QZ_RECORD_DECL(CQZTMUserAnswerInfoMsg)
QZ_RECORD_DECL(PackedPenPoint)
#undef QZ_RECORD_DECL

template <class T>
void Put(Packer& pk, const std::vector<T>& list) {
  pk.pack_array(static_cast<std::uint32_t>(list.size()));
  for (const T& item : list) Put(pk, item);
}

// A list arrives whole or not at all; its items start from their defaults.
template <class T>
bool Get(const Object& o, std::vector<T>& list) {
  if (o.type != msgpack::type::ARRAY) return false;
  std::vector<T> items(o.via.array.size);
  for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
    if (!Get(o.via.array.ptr[i], items[i])) return false;
  }
  list = std::move(items);
  return true;
}

// ---- field lists ----------------------------------------------------------
// Fields(visitor, object) hands a visitor the elements of one array in wire
// order; the same list drives encoding and decoding.

struct PackVisitor {
  Packer& pk;
  template <class... A>
  bool operator()(const A&... a) {
    pk.pack_array(static_cast<std::uint32_t>(sizeof...(A)));
    (Put(pk, a), ...);
    return true;
  }
};

// Decoding rules: an array; its first elements fill the fields in order, a short
// array leaves the rest as they are, elements beyond the list are ignored.
struct UnpackVisitor {
  const Object& o;
  template <class... A>
  bool operator()(A&... a) {
    if (o.type != msgpack::type::ARRAY) return false;
    const std::uint32_t n = o.via.array.size;
    const Object* items = o.via.array.ptr;
    std::uint32_t i = 0;
    return ((i < n ? Get(items[i++], a) : true) && ...);
  }
};

template <class V> bool Fields(V& v, tagNameFlagItem& r) { return v(r.m_strText, r.m_byFlag); }
template <class V> bool Fields(V& v, tagUserBoardInfo& r) {
  return v(r.m_dwValue, r.m_strMeetingId, r.m_strUserId, r.m_strBoardKey, r.m_strLinkText,
           r.m_byBoardMode, r.m_byBoardState, r.m_nPointCount, r.m_ullTimeBase, r.m_nameItem);
}
template <class V> bool Fields(V& v, tagMsgColorOption& r) {
  return v(r.m_nIndex, r.m_byBackground, r.m_dwColor);
}
template <class V> bool Fields(V& v, tagRecgOption& r) {
  return v(r.m_strBoardKey, r.m_nValue1, r.m_nValue2, r.m_strText);
}
template <class V> bool Fields(V& v, tagBoardInitInfo& r) {
  return v(r.m_strBoardId, r.m_strNumber, r.m_byMode, r.m_byState, r.m_byConnCount,
           r.m_dwServerTime, r.m_nTimeOffset);
}
template <class V> bool Fields(V& v, tagBoardInitReplyInfo& r) {
  return v(r.m_strBoardId, r.m_strText, r.m_nValue, r.m_dwTime, r.m_nOffset);
}
template <class V> bool Fields(V& v, tagBoardStateInfo& r) {
  return v(r.m_strBoardId, r.m_byState, r.m_byConnCount);
}
template <class V> bool Fields(V& v, tagJWBoardDataPacket& r) {
  return v(r.m_strBoardId, r.m_nFirstSeq, r.m_vecRecordLens, r.m_nTotal);
}
template <class V> bool Fields(V& v, tagJWBoardDataReplyPacket& r) {
  return v(r.m_strBoardId, r.m_nAckSeq);
}
template <class V> bool Fields(V& v, tagQZTMDataPacket& r) {
  return v(r.m_nType, r.m_nKind, r.m_nLength);
}
template <class V> bool Fields(V& v, CQZTMUserAnswerInfoMsg& r) {
  return v(r.m_strBoardKey, r.m_byKind, r.m_strQuestionId, r.m_nCreateTick, r.m_nLastTick,
           r.m_nSeconds, r.m_nResult, r.m_strAnswer1, r.m_strAnswer2, r.m_strAnswer3,
           r.m_strAnswer4, r.m_nFinalValue);
}
template <class V> bool Fields(V& v, PackedPenPoint& r) {
  return v(r.m_dwTime, r.m_byStatus, r.m_fX, r.m_fY, r.m_fPressure, r.m_byKey1, r.m_byKey2);
}

#define QZ_RECORD_DEF(T)                                   \
  void Put(Packer& pk, const T& r) {                       \
    PackVisitor v{pk};                                     \
    Fields(v, const_cast<T&>(r));                          \
  }                                                        \
  bool Get(const Object& o, T& r) {                        \
    UnpackVisitor v{o};                                    \
    return Fields(v, r);                                   \
  }
QZ_RECORD_DEF(tagNameFlagItem)
QZ_RECORD_DEF(tagUserBoardInfo)
QZ_RECORD_DEF(tagMsgColorOption)
QZ_RECORD_DEF(tagRecgOption)
QZ_RECORD_DEF(tagBoardInitInfo)
QZ_RECORD_DEF(tagBoardInitReplyInfo)
QZ_RECORD_DEF(tagBoardStateInfo)
QZ_RECORD_DEF(tagJWBoardDataPacket)
QZ_RECORD_DEF(tagJWBoardDataReplyPacket)
QZ_RECORD_DEF(tagQZTMDataPacket)
QZ_RECORD_DEF(CQZTMUserAnswerInfoMsg)
QZ_RECORD_DEF(PackedPenPoint)
#undef QZ_RECORD_DEF

#define QZ_HEAD(m) m.m_strMsgId, m.m_nType

template <class V> bool Fields(V& v, CJWInitClientMsg& m) { return v(QZ_HEAD(m), m.m_nClientKind); }
template <class V> bool Fields(V& v, CJWInitClientReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_nState, m.m_dwServerTime);
}
template <class V> bool Fields(V& v, CJWInitMeetingMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_strMeetingName, m.m_nMode, m.m_vecMembers);
}
template <class V> bool Fields(V& v, CJWInitMeetingReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_byResult, m.m_strMeetingId, m.m_dwConnId, m.m_ullFirstTime,
           m.m_ullSecondTime, m.m_vecMembers);
}
template <class V> bool Fields(V& v, CJWInitMembersMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_vecMembers);
}
template <class V> bool Fields(V& v, CJWUnitMembersMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_vecMembers);
}
template <class V> bool Fields(V& v, CJWMembersStateMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_vecBoardKeys, m.m_vecStates);
}
template <class V> bool Fields(V& v, CJWBoardsDataPacketMsg& m) {
  return v(QZ_HEAD(m), m.m_vecPackets, m.m_nRawTotal);
}
template <class V> bool Fields(V& v, CJWBoardsDataPacketReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_vecReplies);
}
template <class V> bool Fields(V& v, CJWBoardsStatePacketMsg& m) { return v(QZ_HEAD(m), m.m_vecBoards); }
template <class V> bool Fields(V& v, CJWAddDownBoardsMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_dwValue, m.m_vecBoardIds, m.m_vecStartPositions);
}
template <class V> bool Fields(V& v, CJWInitBoardsMsg& m) { return v(QZ_HEAD(m), m.m_vecBoards); }
template <class V> bool Fields(V& v, CJWInitBoardsReplyMsg& m) { return v(QZ_HEAD(m), m.m_vecBoards); }
template <class V> bool Fields(V& v, CJWUnitMeetingMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_strText, m.m_nEndFlag);
}
template <class V> bool Fields(V& v, CJWUnitMeetingReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_strMeetingId, m.m_strText, m.m_nEndFlag);
}
template <class V> bool Fields(V& v, CJWPushMsg& m) {
  return v(QZ_HEAD(m), m.m_nPosition, m.m_nFontFlag, m.m_strText, m.m_vecBoardKeys, m.m_vecColors);
}
template <class V> bool Fields(V& v, CJWPushReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_strPushId, m.m_nResult);
}
template <class V> bool Fields(V& v, CJWRecgReqMsg& m) {
  return v(QZ_HEAD(m), m.m_nValue, m.m_nMode, m.m_vecOptions);
}
template <class V> bool Fields(V& v, CJWRecgRespMsg& m) {
  return v(QZ_HEAD(m), m.m_strBoardId, m.m_strText2, m.m_strText);
}

// The sixteen elements that begin every question message.
#define QZ_TM_HEAD(m)                                                                     \
  QZ_HEAD(m), m.m_strQuestionId, m.m_nKind, m.m_strText1, m.m_strText2, m.m_strText3,    \
      m.m_strText4, m.m_strText5, m.m_strText6, m.m_nNumber, m.m_nStatus, m.m_nStartTime, \
      m.m_nUpdateTime, m.m_nSpare, m.m_nAction

template <class V> bool Fields(V& v, CQZTMYesNoMsg& m) { return v(QZ_TM_HEAD(m), m.m_nAnswer); }
template <class V> bool Fields(V& v, CQZTMRadioMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_vecOptions, m.m_nAnswer);
}
template <class V> bool Fields(V& v, CQZTMCheckMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_vecOptions, m.m_vecAnswers);
}
template <class V> bool Fields(V& v, CQZTMInputMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_nBlankCount, m.m_vecAnswers);
}
template <class V> bool Fields(V& v, CQZTMWriteMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_strFirst, m.m_strSecond, m.m_nValue, m.m_strThird, m.m_nValue2);
}
template <class V> bool Fields(V& v, CQZTMListenMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_strText, m.m_nCount, m.m_vecAnswers);
}
template <class V> bool Fields(V& v, CQZTMMemoryMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_strFirst, m.m_strSecond, m.m_nValue);
}
template <class V> bool Fields(V& v, CQZTMCompMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_strFirst, m.m_strSecond, m.m_nValue);
}
template <class V> bool Fields(V& v, CQZTMPaperMsg& m) {
  return v(QZ_TM_HEAD(m), m.m_strTitle, m.m_nValue1, m.m_nValue2, m.m_nValue3, m.m_vecBlobs,
           m.m_nBlobTotal);
}
template <class V> bool Fields(V& v, CQZTMUserAnswerInfoReplyMsg& m) {
  return v(QZ_HEAD(m), m.m_vecAnswers);
}
template <class V> bool Fields(V& v, CQZTMUserAnswerInfosBroadMsg& m) {
  return v(QZ_HEAD(m), m.m_vecAnswers);
}

#undef QZ_TM_HEAD
#undef QZ_HEAD

// ---- encoding ---------------------------------------------------------------

template <class T>
bool EncodeAs(const CQZComMsg& msg, std::vector<std::uint8_t>& out) {
  const T* m = dynamic_cast<const T*>(&msg);
  if (m == nullptr) return false;
  CByteSink sink(out);
  Packer pk(sink);
  PackVisitor v{pk};
  Fields(v, const_cast<T&>(*m));
  return true;
}

// ---- decoding ---------------------------------------------------------------

bool AcceptAll(msgpack::type::object_type, std::size_t, void*) { return true; }

// Unpacks the first object of the bytes; its strings point into the bytes.
bool UnpackBounded(const std::uint8_t* bytes, std::size_t length, msgpack::object_handle& oh) {
  if (CheckMsgpackBounds(bytes, length) == 0) return false;
  const msgpack::unpack_limit limit(length, length, length, length, length, kMsgpackMaxDepth);
  std::size_t offset = 0;
  bool referenced = false;
  oh = msgpack::unpack(reinterpret_cast<const char*>(bytes), length, offset, referenced, &AcceptAll,
                       nullptr, limit);
  return true;
}

template <class T>
bool CheckKind(const T& m) {
  if constexpr (std::is_base_of_v<CQZTMMsg, T> && !std::is_same_v<T, CQZTMPaperMsg>) {
    return m.m_nKind == T::kKind;
  } else {
    (void)m;
    return true;
  }
}

template <class T>
std::unique_ptr<T> DecodeAs(const Object& o, std::int32_t type) {
  auto m = std::make_unique<T>();
  UnpackVisitor v{o};
  if (!Fields(v, *m) || m->m_nType != type || !CheckKind(*m)) return nullptr;
  return m;
}

template <class T>
std::unique_ptr<T> DecodePlain(const std::uint8_t* body, std::size_t length, std::int32_t type) {
  msgpack::object_handle oh;
  if (!UnpackBounded(body, length, oh)) return nullptr;
  return DecodeAs<T>(oh.get(), type);
}

// Bodies with a raw tail: 2-byte little-endian msgpack length M, the msgpack
// part, then the raw bytes that the part's lengths describe.
bool SplitRawTail(const std::uint8_t* body, std::size_t length, std::size_t& m) {
  if (length < 2) return false;
  m = static_cast<std::size_t>(body[0]) | (static_cast<std::size_t>(body[1]) << 8);
  return m <= length - 2;
}

std::unique_ptr<CQZComMsg> DecodePaper(const std::uint8_t* body, std::size_t length) {
  std::size_t m = 0;
  if (!SplitRawTail(body, length, m)) return nullptr;
  auto paper = DecodePlain<CQZTMPaperMsg>(body + 2, m, kQZTMPaper);
  if (!paper) return nullptr;
  const std::size_t raw = length - 2 - m;
  std::int64_t sum = 0;
  for (const tagQZTMDataPacket& blob : paper->m_vecBlobs) {
    if (blob.m_nLength < 0) return nullptr;
    sum += blob.m_nLength;
  }
  if (sum != paper->m_nBlobTotal || sum != static_cast<std::int64_t>(raw)) return nullptr;
  const std::uint8_t* p = body + 2 + m;
  for (tagQZTMDataPacket& blob : paper->m_vecBlobs) {
    blob.m_vecData.assign(p, p + blob.m_nLength);
    p += blob.m_nLength;
  }
  return paper;
}

std::unique_ptr<CQZComMsg> DecodeBoardsData(const std::uint8_t* body, std::size_t length) {
  std::size_t m = 0;
  if (!SplitRawTail(body, length, m)) return nullptr;
  auto msg = DecodePlain<CJWBoardsDataPacketMsg>(body + 2, m, kJWBoardsDataPacket);
  if (!msg) return nullptr;
  const std::size_t raw = length - 2 - m;
  std::int64_t sum = 0;
  for (const tagJWBoardDataPacket& packet : msg->m_vecPackets) {
    if (packet.m_nTotal < 0) return nullptr;
    std::int64_t records = 0;
    for (std::int32_t len : packet.m_vecRecordLens) {
      if (len < 0) return nullptr;
      records += len;
    }
    if (records != packet.m_nTotal) return nullptr;
    sum += packet.m_nTotal;
  }
  if (sum != msg->m_nRawTotal || sum != static_cast<std::int64_t>(raw)) return nullptr;
  const std::uint8_t* p = body + 2 + m;
  for (tagJWBoardDataPacket& packet : msg->m_vecPackets) {
    packet.m_vecData.assign(p, p + packet.m_nTotal);
    p += packet.m_nTotal;
  }
  return msg;
}

std::unique_ptr<CQZComMsg> DecodeByType(std::uint8_t type, const std::uint8_t* body,
                                        std::size_t length) {
  switch (type) {
    case kJWInitClient: return DecodePlain<CJWInitClientMsg>(body, length, type);
    case kJWInitClientReply: return DecodePlain<CJWInitClientReplyMsg>(body, length, type);
    case kJWInitMeeting: return DecodePlain<CJWInitMeetingMsg>(body, length, type);
    case kJWInitMeetingReply: return DecodePlain<CJWInitMeetingReplyMsg>(body, length, type);
    case kJWInitMembers: return DecodePlain<CJWInitMembersMsg>(body, length, type);
    case kJWUnitMembers: return DecodePlain<CJWUnitMembersMsg>(body, length, type);
    case kJWMembersState: return DecodePlain<CJWMembersStateMsg>(body, length, type);
    case kJWBoardsDataPacket: return DecodeBoardsData(body, length);
    case kJWBoardsDataPacketReply:
      return DecodePlain<CJWBoardsDataPacketReplyMsg>(body, length, type);
    case kJWBoardsStatePacket: return DecodePlain<CJWBoardsStatePacketMsg>(body, length, type);
    case kJWAddDownBoards: return DecodePlain<CJWAddDownBoardsMsg>(body, length, type);
    case kJWInitBoards: return DecodePlain<CJWInitBoardsMsg>(body, length, type);
    case kJWInitBoardsReply: return DecodePlain<CJWInitBoardsReplyMsg>(body, length, type);
    case kJWUnitMeeting: return DecodePlain<CJWUnitMeetingMsg>(body, length, type);
    case kJWUnitMeetingReply: return DecodePlain<CJWUnitMeetingReplyMsg>(body, length, type);
    case kJWPush: return DecodePlain<CJWPushMsg>(body, length, type);
    case kJWPushReply: return DecodePlain<CJWPushReplyMsg>(body, length, type);
    case kJWRecgReq: return DecodePlain<CJWRecgReqMsg>(body, length, type);
    case kJWRecgResp: return DecodePlain<CJWRecgRespMsg>(body, length, type);
    case kQZTMYesNo: return DecodePlain<CQZTMYesNoMsg>(body, length, type);
    case kQZTMRadio: return DecodePlain<CQZTMRadioMsg>(body, length, type);
    case kQZTMCheck: return DecodePlain<CQZTMCheckMsg>(body, length, type);
    case kQZTMInput: return DecodePlain<CQZTMInputMsg>(body, length, type);
    case kQZTMWrite: return DecodePlain<CQZTMWriteMsg>(body, length, type);
    case kQZTMListen: return DecodePlain<CQZTMListenMsg>(body, length, type);
    case kQZTMMemory: return DecodePlain<CQZTMMemoryMsg>(body, length, type);
    case kQZTMComp: return DecodePlain<CQZTMCompMsg>(body, length, type);
    case kQZTMPaper: return DecodePaper(body, length);
    case kQZTMUserAnswerInfoReply:
      return DecodePlain<CQZTMUserAnswerInfoReplyMsg>(body, length, type);
    case kQZTMUserAnswerInfosBroad:
      return DecodePlain<CQZTMUserAnswerInfosBroadMsg>(body, length, type);
    default: return nullptr;
  }
}

}  // namespace

bool EncodeMsgBody(const CQZComMsg& msg, std::vector<std::uint8_t>& out) {
  switch (msg.m_nType) {
    case kJWInitClient: return EncodeAs<CJWInitClientMsg>(msg, out);
    case kJWInitClientReply: return EncodeAs<CJWInitClientReplyMsg>(msg, out);
    case kJWInitMeeting: return EncodeAs<CJWInitMeetingMsg>(msg, out);
    case kJWInitMeetingReply: return EncodeAs<CJWInitMeetingReplyMsg>(msg, out);
    case kJWInitMembers: return EncodeAs<CJWInitMembersMsg>(msg, out);
    case kJWUnitMembers: return EncodeAs<CJWUnitMembersMsg>(msg, out);
    case kJWMembersState: return EncodeAs<CJWMembersStateMsg>(msg, out);
    case kJWBoardsDataPacket: return EncodeAs<CJWBoardsDataPacketMsg>(msg, out);
    case kJWBoardsDataPacketReply: return EncodeAs<CJWBoardsDataPacketReplyMsg>(msg, out);
    case kJWBoardsStatePacket: return EncodeAs<CJWBoardsStatePacketMsg>(msg, out);
    case kJWAddDownBoards: return EncodeAs<CJWAddDownBoardsMsg>(msg, out);
    case kJWInitBoards: return EncodeAs<CJWInitBoardsMsg>(msg, out);
    case kJWInitBoardsReply: return EncodeAs<CJWInitBoardsReplyMsg>(msg, out);
    case kJWUnitMeeting: return EncodeAs<CJWUnitMeetingMsg>(msg, out);
    case kJWUnitMeetingReply: return EncodeAs<CJWUnitMeetingReplyMsg>(msg, out);
    case kJWPush: return EncodeAs<CJWPushMsg>(msg, out);
    case kJWPushReply: return EncodeAs<CJWPushReplyMsg>(msg, out);
    case kJWRecgReq: return EncodeAs<CJWRecgReqMsg>(msg, out);
    case kJWRecgResp: return EncodeAs<CJWRecgRespMsg>(msg, out);
    case kQZTMYesNo: return EncodeAs<CQZTMYesNoMsg>(msg, out);
    case kQZTMRadio: return EncodeAs<CQZTMRadioMsg>(msg, out);
    case kQZTMCheck: return EncodeAs<CQZTMCheckMsg>(msg, out);
    case kQZTMInput: return EncodeAs<CQZTMInputMsg>(msg, out);
    case kQZTMWrite: return EncodeAs<CQZTMWriteMsg>(msg, out);
    case kQZTMListen: return EncodeAs<CQZTMListenMsg>(msg, out);
    case kQZTMMemory: return EncodeAs<CQZTMMemoryMsg>(msg, out);
    case kQZTMComp: return EncodeAs<CQZTMCompMsg>(msg, out);
    case kQZTMPaper: return EncodeAs<CQZTMPaperMsg>(msg, out);
    case kQZTMUserAnswerInfoReply: return EncodeAs<CQZTMUserAnswerInfoReplyMsg>(msg, out);
    case kQZTMUserAnswerInfosBroad: return EncodeAs<CQZTMUserAnswerInfosBroadMsg>(msg, out);
    default: return false;  // 11, CJWDataPacketMsg and CPVServerMsg have no body layout
  }
}

std::vector<std::uint8_t> EncodeMsgBody(const CQZComMsg& msg) {
  std::vector<std::uint8_t> out;
  if (!EncodeMsgBody(msg, out)) out.clear();
  return out;
}

std::unique_ptr<CQZComMsg> DecodeMsgBody(std::uint8_t frameType, const std::uint8_t* body,
                                         std::size_t length) {
  if (body == nullptr && length > 0) return nullptr;
  try {
    return DecodeByType(frameType, body, length);
  } catch (...) {
    // msgpack-c's own errors and std::bad_alloc alike: the frame is dropped.
    return nullptr;
  }
}

std::unique_ptr<CQZTMMsg> GenQZTMMsg(std::int32_t type, const std::uint8_t* bytes,
                                     std::size_t length) {
  if (bytes == nullptr) return nullptr;
  try {
    switch (type) {
      case kQZTMYesNo: return DecodePlain<CQZTMYesNoMsg>(bytes, length, type);
      case kQZTMRadio: return DecodePlain<CQZTMRadioMsg>(bytes, length, type);
      case kQZTMCheck: return DecodePlain<CQZTMCheckMsg>(bytes, length, type);
      case kQZTMInput: return DecodePlain<CQZTMInputMsg>(bytes, length, type);
      case kQZTMWrite: return DecodePlain<CQZTMWriteMsg>(bytes, length, type);
      case kQZTMListen: return DecodePlain<CQZTMListenMsg>(bytes, length, type);
      case kQZTMMemory: return DecodePlain<CQZTMMemoryMsg>(bytes, length, type);
      case kQZTMComp: return DecodePlain<CQZTMCompMsg>(bytes, length, type);
      default: return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
}

void PackPenPoint(const PackedPenPoint& point, std::vector<std::uint8_t>& out) {
  CByteSink sink(out);
  Packer pk(sink);
  Put(pk, point);
}

bool UnpackPenPoint(const std::uint8_t* bytes, std::size_t length, PackedPenPoint& point) {
  if (bytes == nullptr) return false;
  try {
    msgpack::object_handle oh;
    if (!UnpackBounded(bytes, length, oh)) return false;
    PackedPenPoint p;
    if (!Get(oh.get(), p)) return false;
    point = p;
    return true;
  } catch (...) {
    return false;
  }
}
