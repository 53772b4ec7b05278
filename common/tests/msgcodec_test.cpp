#include "common/msgcodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/useranswerinfo.h"
#include "fuzz/msgfuzzcheck.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& text) {
  std::string t;
  for (char c : text) {
    if (c != ' ') t += c;
  }
  return HexToBytes(t);
}

std::string ToHex(const Bytes& b) { return BytesToHex(b.data(), b.size()); }

std::unique_ptr<CQZComMsg> Decode(std::uint8_t type, const Bytes& body) {
  return DecodeMsgBody(type, body.data(), body.size());
}

// ---- exact bytes: what peers expect -------------------------------------------

tagUserBoardInfo SampleMember() {
  tagUserBoardInfo m("m", "u", "b");
  m.m_dwValue = 7;
  m.m_byBoardMode = 2;
  m.m_byBoardState = 2;
  m.m_nPointCount = -1;
  m.m_ullTimeBase = 128;
  m.m_nameItem.m_strText = "n";
  m.m_nameItem.m_byFlag = 1;
  return m;
}

TEST(MsgCodec, EncodesExactBytes) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<CQZComMsg>()> make;
    const char* hex;
  };
  const Case cases[] = {
      {"init client: fixstr id, fixint fields",
       [] {
         auto m = std::make_unique<CJWInitClientMsg>("a1");
         m->m_nClientKind = 3;
         return m;
       },
       "93 a2 6131 00 03"},
      {"init client reply: uint32 time in its smallest form",
       [] {
         auto m = std::make_unique<CJWInitClientReplyMsg>("id");
         m->m_nState = 3;
         m->m_dwServerTime = 70000;
         return m;
       },
       "94 a2 6964 01 03 ce00011170"},
      {"init meeting reply: uint8, uint16, uint64 and a nested member",
       [] {
         auto m = std::make_unique<CJWInitMeetingReplyMsg>("i");
         m->m_byResult = 1;
         m->m_strMeetingId = "m";
         m->m_dwConnId = 300;
         m->m_ullFirstTime = 0x100000000ull;
         m->m_ullSecondTime = 5;
         m->m_vecMembers.push_back(SampleMember());
         return m;
       },
       "98 a169 03 01 a16d cd012c cf0000000100000000 05"
       " 91 9a 07 a16d a175 a162 a0 02 02 ff cc80 92 a16e 01"},
      {"members state: keys as strings, states as bin",
       [] {
         auto m = std::make_unique<CJWMembersStateMsg>("s");
         m->m_strMeetingId = "m";
         m->m_vecBoardKeys = {"b1", "b2"};
         m->m_vecStates = {2, 1};
         return m;
       },
       "95 a173 06 a16d 92 a26231 a26232 c4020201"},
      {"push: colours as 3-element arrays",
       [] {
         auto m = std::make_unique<CJWPushMsg>("p");
         m->m_nPosition = 1;
         m->m_strText = "hi";
         m->m_vecColors.push_back({1, 1, 0xF800});
         return m;
       },
       "97 a170 10 01 00 a26869 90 91 93 01 01 cdf800"},
      {"yes/no built with an id: 17 elements, the last 0",
       [] { return std::make_unique<CQZTMYesNoMsg>("q"); },
       "dc0011 a171 78 a0 00 a0a0a0a0a0a0 ff ff 00 00 00 00 00"},
      {"multiple choice built with an id: 18 elements",
       [] { return std::make_unique<CQZTMCheckMsg>("q"); },
       "dc0012 a171 7a a0 02 a0a0a0a0a0a0 ff ff 00 00 00 00 90 90"},
      {"data packet without packets: msgpack part [id, 7, [], 0]",
       [] { return std::make_unique<CJWBoardsDataPacketMsg>("x"); },
       "94 a178 07 90 00"},
      {"answer list: result -1 stays -1",
       [] {
         auto m = std::make_unique<CQZTMUserAnswerInfosBroadMsg>("r");
         CQZTMUserAnswerInfoMsg a;
         a.m_strBoardKey = "b";
         a.m_byKind = 1;
         a.m_nResult = -1;
         m->m_vecAnswers.push_back(a);
         return m;
       },
       "93 a172 cc82 91 9c a162 01 a0 00 00 00 ff a0 a0 a0 a0 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto msg = c.make();
    EXPECT_EQ(ToHex(EncodeMsgBody(*msg)), ToHex(Hex(c.hex)));
  }
}

TEST(MsgCodec, PacksEveryValueInItsSmallestForm) {
  struct Case {
    std::int32_t value;
    const char* hex;
  };
  const Case ints[] = {
      {0, "00"},          {127, "7f"},       {128, "cc80"},         {255, "ccff"},
      {256, "cd0100"},    {65535, "cdffff"}, {65536, "ce00010000"}, {-1, "ff"},
      {-32, "e0"},        {-33, "d0df"},     {-128, "d080"},        {-129, "d1ff7f"},
      {-32769, "d2ffff7fff"},
  };
  for (const Case& c : ints) {
    CJWPushReplyMsg m("r");
    m.m_nResult = c.value;
    EXPECT_EQ(ToHex(EncodeMsgBody(m)), "94a17211a0" + ToHex(Hex(c.hex))) << c.value;
  }
  struct Text {
    std::size_t length;
    const char* head;
  };
  const Text texts[] = {{31, "bf"}, {32, "d920"}, {255, "d9ff"}, {256, "da0100"}, {65536, "db00010000"}};
  for (const Text& t : texts) {
    CJWPushReplyMsg m("r");
    m.m_strPushId.assign(t.length, 'x');
    const Bytes body = EncodeMsgBody(m);
    const Bytes head = Hex(t.head);
    ASSERT_GT(body.size(), 4 + head.size());
    EXPECT_EQ(ToHex(Bytes(body.begin() + 4, body.begin() + 4 + head.size())), ToHex(head)) << t.length;
  }
}

TEST(MsgCodec, PackedPenPointTakes20To27Bytes) {
  PackedPenPoint small;
  small.m_dwTime = 5;
  small.m_byStatus = 0x12;
  small.m_fX = 0.5f;
  small.m_fY = 0.25f;
  small.m_fPressure = 1.0f;
  Bytes out;
  PackPenPoint(small, out);
  EXPECT_EQ(ToHex(out), "970512ca3f000000ca3e800000ca3f8000000000");

  PackedPenPoint large = small;
  large.m_dwTime = 65536;
  large.m_byStatus = 0xF3;
  large.m_byKey1 = 0x80;
  large.m_byKey2 = 0x81;
  out.clear();
  PackPenPoint(large, out);
  EXPECT_EQ(out.size(), 27u);
  PackedPenPoint back;
  ASSERT_TRUE(UnpackPenPoint(out.data(), out.size(), back));
  EXPECT_EQ(back.m_dwTime, 65536u);
  EXPECT_EQ(back.m_byStatus, 0xF3);
  EXPECT_EQ(back.m_byKey2, 0x81);
  EXPECT_FLOAT_EQ(back.m_fY, 0.25f);

  // Floats accept integers.
  const Bytes ints = Hex("97 05 12 01 00 ff 00 00");
  ASSERT_TRUE(UnpackPenPoint(ints.data(), ints.size(), back));
  EXPECT_FLOAT_EQ(back.m_fX, 1.0f);
  EXPECT_FLOAT_EQ(back.m_fPressure, -1.0f);
}

TEST(MsgCodec, NothingEncodesWithoutABodyLayoutOrWithTheWrongClass) {
  EXPECT_TRUE(EncodeMsgBody(CJWAddDownBoardsReplyMsg("a")).empty());
  EXPECT_TRUE(EncodeMsgBody(CJWDataPacketMsg("a")).empty());
  EXPECT_TRUE(EncodeMsgBody(CPVServerMsg("a")).empty());
  EXPECT_TRUE(EncodeMsgBody(CJWInitClientMsg()).empty());  // type -1
  CJWPushReplyMsg wrong("a");
  wrong.m_nType = kJWPush;
  EXPECT_TRUE(EncodeMsgBody(wrong).empty());
}

// ---- decoding rules -------------------------------------------------------------

TEST(MsgCodec, DecodingRules) {
  struct Case {
    const char* what;
    std::uint8_t type;
    const char* hex;
    bool ok;
    std::function<void(const CQZComMsg&)> check;
  };
  const Case cases[] = {
      {"[id, 0] keeps the client kind's default", 0, "92 a161 00", true,
       [](const CQZComMsg& m) {
         EXPECT_EQ(static_cast<const CJWInitClientMsg&>(m).m_nClientKind, 0);
         EXPECT_EQ(m.m_strMsgId, "a");
       }},
      {"elements beyond the list are ignored", 0, "95 a161 00 03 a178 09", true,
       [](const CQZComMsg& m) { EXPECT_EQ(static_cast<const CJWInitClientMsg&>(m).m_nClientKind, 3); }},
      {"bytes behind the object are ignored", 0, "93 a161 00 04 c1c1", true,
       [](const CQZComMsg& m) { EXPECT_EQ(static_cast<const CJWInitClientMsg&>(m).m_nClientKind, 4); }},
      {"a map is not an array", 0, "81 a161 00", false, nullptr},
      {"a body type that differs from the frame's type", 0, "93 a161 02 03", false, nullptr},
      {"[id] alone leaves the type -1", 0, "91 a161", false, nullptr},
      {"an empty array", 0, "90", false, nullptr},
      {"an integer field sent as a string", 0, "93 a161 00 a133", false, nullptr},
      {"int32 above its range", 0, "93 a161 00 ce80000000", false, nullptr},
      {"int32 at its lower bound", 0, "93 a161 00 d280000000", true,
       [](const CQZComMsg& m) { EXPECT_EQ(static_cast<const CJWInitClientMsg&>(m).m_nClientKind, INT32_MIN); }},
      {"int32 sent as a signed form of a positive value", 0, "93 a161 00 d005", true,
       [](const CQZComMsg& m) { EXPECT_EQ(static_cast<const CJWInitClientMsg&>(m).m_nClientKind, 5); }},
      {"a string field accepts bin", 16, "95 a170 10 01 05 c4026869", true,
       [](const CQZComMsg& m) {
         const auto& p = static_cast<const CJWPushMsg&>(m);
         EXPECT_EQ(p.m_strText, "hi");
         EXPECT_EQ(p.m_nFontFlag, 5);
         EXPECT_TRUE(p.m_vecColors.empty());
       }},
      {"a string field refuses an integer", 16, "95 a170 10 01 05 07", false, nullptr},
      {"uint32 refuses a negative value", 10, "94 a161 0a a16d ff", false, nullptr},
      {"uint32 accepts its top", 10, "96 a161 0a a16d ceffffffff 91a162 9100", true,
       [](const CQZComMsg& m) {
         const auto& a = static_cast<const CJWAddDownBoardsMsg&>(m);
         EXPECT_EQ(a.m_dwValue, 0xFFFFFFFFu);
         EXPECT_EQ(a.m_vecBoardIds, std::vector<std::string>{"b"});
       }},
      {"a colour entry whose uint8 is 256 fails the whole body", 16,
       "97 a170 10 00 00 a0 90 91 93 00 cd0100 00", false, nullptr},
      {"a short colour entry keeps its defaults", 16, "97 a170 10 00 00 a0 90 91 91 05", true,
       [](const CQZComMsg& m) {
         const auto& c = static_cast<const CJWPushMsg&>(m).m_vecColors.at(0);
         EXPECT_EQ(c.m_nIndex, 5);
         EXPECT_EQ(c.m_byBackground, 0);
         EXPECT_EQ(c.m_dwColor, 0u);
       }},
      {"a list that is not an array", 16, "96 a170 10 00 00 a0 a162", false, nullptr},
      {"a truncated body", 16, "95 a170 10 00 00 a3 6869", false, nullptr},
      {"an array that claims four billion elements", 0, "ddffffffff", false, nullptr},
      {"a string longer than the body", 0, "93 a161 00 dbffffffff", false, nullptr},
      {"nesting deeper than any body", 16, "97 a170 10 00 00 a0 90 919191919191919190", false, nullptr},
      {"a type without a decoder", 11, "92 a161 0b", false, nullptr},
      {"a question whose kind differs from its class", 120, "94 a171 78 a0 03", false, nullptr},
      {"a yes/no question with its kind", 120, "95 a171 78 a151 00 a0", true,
       [](const CQZComMsg& m) {
         const auto& q = static_cast<const CQZTMYesNoMsg&>(m);
         EXPECT_EQ(q.m_strQuestionId, "Q");
         EXPECT_EQ(q.m_nNumber, -1);  // missing elements keep their defaults
         EXPECT_EQ(q.m_nAction, 0);
       }},
      {"an empty body", 0, "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto msg = Decode(c.type, Hex(c.hex));
    ASSERT_EQ(msg != nullptr, c.ok);
    if (msg && c.check) c.check(*msg);
  }
}

// ---- every class through encode and decode ------------------------------------

std::vector<std::unique_ptr<CQZComMsg>> FilledMessages() {
  std::vector<std::unique_ptr<CQZComMsg>> all;
  auto ic = std::make_unique<CJWInitClientMsg>("m0");
  ic->m_nClientKind = 4;
  all.push_back(std::move(ic));
  auto icr = std::make_unique<CJWInitClientReplyMsg>("m1");
  icr->m_nState = 3;
  icr->m_dwServerTime = 123456789;
  all.push_back(std::move(icr));
  auto im = std::make_unique<CJWInitMeetingMsg>("m2");
  im->m_strMeetingId = "meet";
  im->m_strMeetingName = "name";
  im->m_nMode = 2;
  im->m_vecMembers = {SampleMember(), SampleMember()};
  all.push_back(std::move(im));
  auto imr = std::make_unique<CJWInitMeetingReplyMsg>("m3");
  imr->m_byResult = 4;
  imr->m_strMeetingId = "meet";
  imr->m_dwConnId = 9;
  imr->m_ullFirstTime = 1700000000000ull;
  imr->m_ullSecondTime = 1700000000001ull;
  imr->m_vecMembers = {SampleMember()};
  all.push_back(std::move(imr));
  auto mem = std::make_unique<CJWInitMembersMsg>("m4");
  mem->m_strMeetingId = "x";
  mem->m_vecMembers = {SampleMember()};
  all.push_back(std::move(mem));
  auto umem = std::make_unique<CJWUnitMembersMsg>("m5");
  umem->m_strMeetingId = "x";
  umem->m_vecMembers = {SampleMember()};
  all.push_back(std::move(umem));
  auto st = std::make_unique<CJWMembersStateMsg>("m6");
  st->m_strMeetingId = "x";
  st->m_vecBoardKeys = {"a", "b", "c"};
  st->m_vecStates = {0, 1, 255};
  all.push_back(std::move(st));
  auto dp = std::make_unique<CJWBoardsDataPacketMsg>("m7");
  tagJWBoardDataPacket p("board");
  p.m_nFirstSeq = 20;
  const std::uint8_t rec[] = {1, 2, 3, 4, 5};
  p.AppendRecord(rec, 2);
  p.AppendRecord(rec + 2, 3);
  dp->m_vecPackets.push_back(p);
  dp->m_nRawTotal = 5;
  all.push_back(std::move(dp));
  auto dr = std::make_unique<CJWBoardsDataPacketReplyMsg>("m8");
  dr->m_vecReplies = {{"a", 12}, {"b", 0}};
  all.push_back(std::move(dr));
  auto bs = std::make_unique<CJWBoardsStatePacketMsg>("m9");
  bs->m_vecBoards = {{"a", 2, 1}};
  all.push_back(std::move(bs));
  auto ad = std::make_unique<CJWAddDownBoardsMsg>("m10");
  ad->m_strMeetingId = "x";
  ad->m_dwValue = 77;
  ad->m_vecBoardIds = {"a", "b"};
  ad->m_vecStartPositions = {0, 100000};
  all.push_back(std::move(ad));
  auto ib = std::make_unique<CJWInitBoardsMsg>("m12");
  ib->m_vecBoards = {{"a", "1", 3, 2, 1, 99999, -5}};
  all.push_back(std::move(ib));
  auto ibr = std::make_unique<CJWInitBoardsReplyMsg>("m13");
  ibr->m_vecBoards = {{"a", "up", 7, 8, -9}};
  all.push_back(std::move(ibr));
  auto um = std::make_unique<CJWUnitMeetingMsg>("m14");
  um->m_strMeetingId = "x";
  um->m_strText = "t";
  um->m_nEndFlag = 1;
  all.push_back(std::move(um));
  auto umr = std::make_unique<CJWUnitMeetingReplyMsg>("m15");
  umr->m_strMeetingId = "x";
  umr->m_nEndFlag = 1;
  all.push_back(std::move(umr));
  auto push = std::make_unique<CJWPushMsg>("m16");
  push->m_nPosition = 2;
  push->m_nFontFlag = 1;
  push->m_strText = "\xc4\xe3\xba\xc3";
  push->m_vecBoardKeys = {"k"};
  push->m_vecColors = {{0, 1, 0x07E0}, {3, 2, 0x001F}};
  all.push_back(std::move(push));
  auto pr = std::make_unique<CJWPushReplyMsg>("m17");
  pr->m_strPushId = "m16";
  pr->m_nResult = 1;
  all.push_back(std::move(pr));
  auto rq = std::make_unique<CJWRecgReqMsg>("m18");
  rq->m_nValue = 1;
  rq->m_nMode = 2;
  rq->m_vecOptions = {{"k", 1, 2, "t"}};
  all.push_back(std::move(rq));
  auto rs = std::make_unique<CJWRecgRespMsg>("m19");
  rs->m_strBoardId = "b";
  rs->m_strText = "text";
  all.push_back(std::move(rs));

  auto common = [](CQZTMMsg& q) {
    q.m_strQuestionId = "q:1";
    q.m_strText1 = "1";
    q.m_strText2 = "2";
    q.m_strText3 = "3";
    q.m_strText4 = "4";
    q.m_strText5 = "zh_CN";
    q.m_strText6 = "6";
    q.m_nNumber = 3;
    q.m_nStatus = 1;
    q.m_nStartTime = 1000;
    q.m_nUpdateTime = 2000;
    q.m_nSpare = 5;
    q.m_nAction = 4;
  };
  auto yn = std::make_unique<CQZTMYesNoMsg>("t0");
  common(*yn);
  yn->m_nAnswer = 2;
  auto ra = std::make_unique<CQZTMRadioMsg>("t1");
  common(*ra);
  ra->m_vecOptions = {"A", "B", "C"};
  ra->m_nAnswer = 1;
  auto ch = std::make_unique<CQZTMCheckMsg>("t2");
  common(*ch);
  ch->m_vecOptions = {"A", "B"};
  ch->m_vecAnswers = {1, 0};
  auto in = std::make_unique<CQZTMInputMsg>("t3");
  common(*in);
  in->m_nBlankCount = 2;
  in->m_vecAnswers = {"x", "y"};
  auto wr = std::make_unique<CQZTMWriteMsg>("t4");
  common(*wr);
  wr->m_strFirst = "f";
  wr->m_strSecond = "s";
  wr->m_nValue = 9;
  wr->m_strThird = "t";
  wr->m_nValue2 = 8;
  auto li = std::make_unique<CQZTMListenMsg>("t5");
  common(*li);
  li->m_strText = "l";
  li->m_nCount = 2;
  li->m_vecAnswers = {"a", "b"};
  auto me = std::make_unique<CQZTMMemoryMsg>("t6");
  common(*me);
  me->m_strFirst = "f";
  me->m_strSecond = "s";
  me->m_nValue = 1;
  auto co = std::make_unique<CQZTMCompMsg>("t7");
  common(*co);
  co->m_strFirst = "f";
  co->m_strSecond = "s";
  co->m_nValue = 800;
  auto paper = std::make_unique<CQZTMPaperMsg>("t8");
  common(*paper);
  paper->m_strTitle = "card";
  paper->m_nValue1 = 1;
  paper->m_nValue2 = 2;
  paper->m_nValue3 = 3;
  EXPECT_TRUE(paper->AppendQuestion(*yn));
  EXPECT_TRUE(paper->AppendQuestion(*ra));
  all.push_back(std::move(yn));
  all.push_back(std::move(ra));
  all.push_back(std::move(ch));
  all.push_back(std::move(in));
  all.push_back(std::move(wr));
  all.push_back(std::move(li));
  all.push_back(std::move(me));
  all.push_back(std::move(co));
  all.push_back(std::move(paper));
  for (std::int32_t type : {kQZTMUserAnswerInfoReply, kQZTMUserAnswerInfosBroad}) {
    CQZTMUserAnswerInfoMsg a{"b", 3, "q", 1, 2, 3, 0, "A", "B", "C", "D", 6};
    if (type == kQZTMUserAnswerInfoReply) {
      auto r = std::make_unique<CQZTMUserAnswerInfoReplyMsg>("t129");
      r->m_vecAnswers = {a, a};
      all.push_back(std::move(r));
    } else {
      auto r = std::make_unique<CQZTMUserAnswerInfosBroadMsg>("t130");
      r->m_vecAnswers = {a};
      all.push_back(std::move(r));
    }
  }
  return all;
}

// The msgpack part with its raw tail, as a frame carries it.
Bytes FrameBody(const CQZComMsg& m) {
  Bytes part = EncodeMsgBody(m);
  if (m.m_nType != kJWBoardsDataPacket && m.m_nType != kQZTMPaper) return part;
  Bytes body = {static_cast<std::uint8_t>(part.size() & 0xFF), static_cast<std::uint8_t>(part.size() >> 8)};
  body.insert(body.end(), part.begin(), part.end());
  if (const auto* d = dynamic_cast<const CJWBoardsDataPacketMsg*>(&m)) {
    for (const auto& p : d->m_vecPackets) body.insert(body.end(), p.m_vecData.begin(), p.m_vecData.end());
  }
  if (const auto* c = dynamic_cast<const CQZTMPaperMsg*>(&m)) {
    for (const auto& b : c->m_vecBlobs) body.insert(body.end(), b.m_vecData.begin(), b.m_vecData.end());
  }
  return body;
}

TEST(MsgCodec, EveryClassSurvivesEncodeAndDecode) {
  for (const auto& msg : FilledMessages()) {
    SCOPED_TRACE(msg->m_nType);
    const Bytes body = FrameBody(*msg);
    ASSERT_FALSE(body.empty());
    const auto back = Decode(static_cast<std::uint8_t>(msg->m_nType), body);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(typeid(*back), typeid(*msg));
    EXPECT_EQ(back->m_strMsgId, msg->m_strMsgId);
    EXPECT_EQ(ToHex(FrameBody(*back)), ToHex(body));
  }
}

// ---- answer card and data packet tails --------------------------------------------

Bytes CardBody(const std::string& blobsHex, std::int32_t total, const Bytes& tail, int mDelta = 0) {
  // [id, 128, qid, kind 8] padded to element 21 and 22.
  Bytes mp = Hex("dc0016 a163 cc80 a171 08 a0a0a0a0a0a0 ff ff 00 00 00 00 a0 00 00 00");
  const Bytes blobs = Hex(blobsHex);
  mp.insert(mp.end(), blobs.begin(), blobs.end());
  CJWPushReplyMsg holder("x");  // encodes the total in its smallest form
  holder.m_nResult = total;
  const Bytes enc = EncodeMsgBody(holder);
  mp.insert(mp.end(), enc.begin() + 5, enc.end());  // behind [id, 17, ""]
  const std::size_t m = mp.size() + mDelta;
  Bytes body = {static_cast<std::uint8_t>(m & 0xFF), static_cast<std::uint8_t>(m >> 8)};
  body.insert(body.end(), mp.begin(), mp.end());
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

TEST(MsgCodec, AnswerCardTailMustMatchItsLengths) {
  CQZTMYesNoMsg q("y");
  q.m_nAnswer = 1;
  const Bytes blob = EncodeMsgBody(q);
  const std::string one = "91 93 78 00 " + ToHex(Bytes{static_cast<std::uint8_t>(blob.size())});
  struct Case {
    const char* what;
    Bytes body;
    bool ok;
  };
  const Case cases[] = {
      {"one blob, lengths agree", CardBody(one, static_cast<int>(blob.size()), blob), true},
      {"no blobs and no tail", CardBody("90", 0, {}), true},
      {"total disagrees with the list", CardBody(one, static_cast<int>(blob.size()) + 1, blob), false},
      {"tail shorter than the total", CardBody(one, static_cast<int>(blob.size()), Bytes(blob.begin(), blob.end() - 1)), false},
      {"tail longer than the total", CardBody("90", 0, Bytes{1}), false},
      {"negative blob length", CardBody("92 93 78 00 ff 93 78 00 02", 1, Bytes{0x90}), false},
      {"msgpack length past the body", CardBody("90", 0, {}, 40), false},
      {"body shorter than its length field", Bytes{0x05}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto msg = Decode(kQZTMPaper, c.body);
    ASSERT_EQ(msg != nullptr, c.ok);
  }
  const auto card = Decode(kQZTMPaper, cases[0].body);
  const auto& paper = static_cast<const CQZTMPaperMsg&>(*card);
  ASSERT_EQ(paper.m_vecBlobs.size(), 1u);
  const auto& b = paper.m_vecBlobs[0];
  const auto question = GenQZTMMsg(b.m_nType, b.m_vecData.data(), b.m_vecData.size());
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(static_cast<const CQZTMYesNoMsg&>(*question).m_nAnswer, 1);
}

TEST(MsgCodec, GenQZTMMsgChecksTypeAndKind) {
  CQZTMRadioMsg radio("r");
  radio.m_vecOptions = {"A", "B"};
  const Bytes body = EncodeMsgBody(radio);
  EXPECT_NE(GenQZTMMsg(kQZTMRadio, body.data(), body.size()), nullptr);
  EXPECT_EQ(GenQZTMMsg(kQZTMCheck, body.data(), body.size()), nullptr);  // its own type is 121
  EXPECT_EQ(GenQZTMMsg(kQZTMPaper, body.data(), body.size()), nullptr);
  radio.m_nKind = 2;
  const Bytes wrongKind = EncodeMsgBody(radio);
  EXPECT_EQ(GenQZTMMsg(kQZTMRadio, wrongKind.data(), wrongKind.size()), nullptr);
}

TEST(MsgCodec, ReleaseDataKeepsDeclaredTotals) {
  CQZTMPaperMsg card("c");
  EXPECT_TRUE(card.AppendQuestion(CQZTMCompMsg("q")));
  const std::int32_t total = card.m_nBlobTotal;
  EXPECT_GT(total, 0);
  card.ReleaseData();
  EXPECT_TRUE(card.m_vecBlobs.empty());
  EXPECT_EQ(card.m_nBlobTotal, total);
  card.ReleaseData();

  CJWBoardsDataPacketMsg data("d");
  data.m_vecPackets.emplace_back("b");
  data.ReleaseData();  // no buffers: nothing happens
  const std::uint8_t rec[] = {9, 9};
  data.m_vecPackets[0].AppendRecord(rec, 2);
  data.ReleaseData();
  ASSERT_EQ(data.m_vecPackets.size(), 1u);
  EXPECT_EQ(data.m_vecPackets[0].m_nTotal, 0);
  EXPECT_TRUE(data.m_vecPackets[0].m_vecData.empty());
}

TEST(MsgCodec, AnswerItemFromAnAnswerRecord) {
  tagUserAnswerInfo a("board", 2, "q:7");
  a.m_dwCreateTick = 0xFFFFFFF0u;
  a.m_dwLastTick = 100;
  a.m_nSeconds = 12;
  a.m_strAnswer = "A;C";
  a.m_strRightAnswer = "A;B";
  a.m_strPending = "never sent";
  a.m_strDetail1 = "d1";
  a.m_strDetail2 = "d2";
  a.m_nDetailValue = 9;
  a.m_nResult = 1;
  const CQZTMUserAnswerInfoMsg item = MakeAnswerItem(a);
  CQZTMUserAnswerInfosBroadMsg msg("r");
  msg.m_vecAnswers.push_back(item);
  EXPECT_EQ(ToHex(EncodeMsgBody(msg)),
            ToHex(Hex("93 a172 cc82 91 9c a5626f617264 02 a3713a37 f0 64 0c 01"
                      " a3413b42 a3413b43 a26431 a26432 09")));
}

TEST(MsgCodec, ConstructorDefaults) {
  EXPECT_EQ(CJWInitMeetingMsg("a").m_nMode, -1);
  EXPECT_EQ(CJWInitMeetingMsg().m_nMode, 0);
  EXPECT_EQ(CJWInitMeetingMsg().m_nType, -1);
  EXPECT_EQ(CQZTMRadioMsg("a").m_nAnswer, -1);
  EXPECT_EQ(CQZTMRadioMsg().m_nAnswer, 0);
  EXPECT_EQ(CQZTMRadioMsg().m_nKind, -1);
  EXPECT_EQ(CQZTMCompMsg("a").m_nKind, 7);
  EXPECT_EQ(CQZTMPaperMsg("a").m_nAction, 0);
  EXPECT_EQ(CJWInitMeetingReplyMsg("a").m_ullSecondTime, 0u);
  EXPECT_EQ(CJWDataPacketMsg("a").m_nType, -1);
  std::unique_ptr<CQZComMsg> base = std::make_unique<CQZTMPaperMsg>("a");
  base->ReleaseData();  // destroyed as its own class through the base
}

// Inputs the fuzzer found, run through the same check: receiver, decoders and a
// stable second encoding, with the sanitizers watching.
TEST(MsgCodec, FuzzFindings) {
  const char* const cases[] = {
      // An empty bin packed with no data pointer.
      "9a01a0a0a08701006020000005bda0fefd062300dcbb92b11688b90bcd20630000"
      "69a0a00000003176 06ebaafefd120c00c7069595ea24763300400000",
  };
  for (const char* hex : cases) {
    const Bytes input = Hex(hex);
    EXPECT_TRUE(qzfuzz::RunCase(input.data(), input.size())) << hex;
  }
}

}  // namespace
