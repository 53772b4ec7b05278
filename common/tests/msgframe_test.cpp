#include "common/msgframe.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ToHex(const Bytes& b) { return BytesToHex(b.data(), b.size()); }

TEST(MsgFrame, ChecksumWorkedValues) {
  const Bytes body = {0x92, 0xA0, 0x01};
  EXPECT_EQ(OnesComplementSum(body.data(), body.size()), 0x6C5F);
  const Bytes region = {0x6C, 0x5F, 0x92, 0xA0, 0x01};
  EXPECT_TRUE(VerifyChecksum(region.data(), region.size()));
  EXPECT_EQ(OnesComplementSum(nullptr, 0), 0xFFFF);
  EXPECT_EQ(OnesComplementSumLE(body.data(), 3), 0x5F6C);
  EXPECT_EQ(OnesComplementSumLE(body.data(), -1), 0xFFFF);
  const Bytes flipped = {0x6C, 0x5F, 0x92, 0xA0, 0x03};
  EXPECT_FALSE(VerifyChecksum(flipped.data(), flipped.size()));
}

// The word-at-a-time sum against the byte-pair rule, over every alignment.
TEST(MsgFrame, ChecksumMatchesTheBytePairRule) {
  auto reference = [](const Bytes& b) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < b.size(); i += 2) sum += b[i] * 256u + b[i + 1];
    if (i < b.size()) sum += b[i] * 256u;
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
  };
  std::uint32_t x = 12345;
  for (std::size_t len = 0; len < 300; ++len) {
    Bytes b(len);
    for (auto& v : b) {
      x = x * 1103515245u + 12345u;
      v = static_cast<std::uint8_t>(x >> 24);
    }
    EXPECT_EQ(OnesComplementSum(b.data(), b.size()), reference(b)) << len;
    Bytes ones(len, 0xFF);
    EXPECT_EQ(OnesComplementSum(ones.data(), ones.size()), reference(ones)) << len;
  }
}

TEST(MsgFrame, WritesPlainAndRawTailFrames) {
  const Bytes body = {0x92, 0xA0, 0x01};
  EXPECT_EQ(ToHex(BuildFrame(3, body.data(), body.size())), "fefd0303006c5f92a001");

  CJWPushReplyMsg reply("r");
  reply.m_strPushId = "p";
  reply.m_nResult = 1;
  const Bytes plain = BuildMsgFrame(reply);
  const Bytes replyBody = EncodeMsgBody(reply);
  ASSERT_EQ(plain.size(), 7 + replyBody.size());
  EXPECT_EQ(ToHex(Bytes(plain.begin(), plain.begin() + 5)), "fefd110700");
  EXPECT_EQ(ToHex(Bytes(plain.begin() + 7, plain.end())), ToHex(replyBody));
  EXPECT_TRUE(VerifyChecksum(plain.data() + 5, plain.size() - 5));

  // Two packets of 12 and 25 raw bytes: R = 37, L = M + 39, the 12 bytes first.
  CJWBoardsDataPacketMsg data("d");
  for (int n : {12, 25}) {
    tagJWBoardDataPacket p("b" + std::to_string(n));
    const Bytes rec(n, static_cast<std::uint8_t>(n));
    p.AppendRecord(rec.data(), rec.size());
    data.m_vecPackets.push_back(p);
    data.m_nRawTotal += n;
  }
  const Bytes frame = BuildMsgFrame(data);
  const std::size_t m = EncodeMsgBody(data).size();
  ASSERT_EQ(frame.size(), 7 + m + 39);
  EXPECT_EQ(frame[3] | (frame[4] << 8), static_cast<int>(m + 39));
  EXPECT_EQ(frame[7] | (frame[8] << 8), static_cast<int>(m));
  EXPECT_EQ(frame[9 + m], 12);
  EXPECT_EQ(frame[9 + m + 12], 25);
  EXPECT_TRUE(VerifyChecksum(frame.data() + 5, frame.size() - 5));

  // A card without questions carries no raw bytes.
  const Bytes card = BuildMsgFrame(CQZTMPaperMsg("c"));
  ASSERT_GE(card.size(), 9u);
  EXPECT_EQ(card.size(), 9u + (card[7] | (card[8] << 8)));
}

TEST(MsgFrame, RefusesWhatItCannotFrame) {
  CJWPushMsg big("p");
  big.m_strText.assign(70000, 'x');
  EXPECT_TRUE(BuildMsgFrame(big).empty());
  big.m_strText.assign(65535 - 16, 'x');  // just fits
  const Bytes fits = BuildMsgFrame(big);
  ASSERT_FALSE(fits.empty());
  EXPECT_LE(fits.size(), kMaxFrameSize);

  CJWBoardsDataPacketMsg data("d");
  tagJWBoardDataPacket p("b");
  const Bytes rec(40000, 1);
  p.AppendRecord(rec.data(), rec.size());
  p.AppendRecord(rec.data(), rec.size());
  data.m_vecPackets.push_back(p);
  data.m_nRawTotal = 80000;
  EXPECT_TRUE(BuildMsgFrame(data).empty());
  data.m_vecPackets[0].ReleaseData();  // the data no longer match the declared total
  EXPECT_TRUE(BuildMsgFrame(data).empty());

  EXPECT_TRUE(BuildMsgFrame(CPVServerMsg("x")).empty());
  const Bytes huge(65536, 0);
  EXPECT_TRUE(BuildFrame(1, huge.data(), huge.size()).empty());
}

// ---- receiver ------------------------------------------------------------------

struct Got {
  std::uint8_t type;
  Bytes body;
};

Bytes Frame(std::uint8_t type, std::size_t bodyLength, std::uint8_t fill = 0x41) {
  Bytes body(bodyLength);
  for (std::size_t i = 0; i < bodyLength; ++i) body[i] = static_cast<std::uint8_t>(fill + i * 7);
  return BuildFrame(type, body.data(), body.size());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The stream fed in chunks of the given sizes, repeated; 0 means all at once.
std::vector<Got> Receive(const Bytes& stream, std::vector<std::size_t> chunks, std::size_t* buffered) {
  std::vector<Got> got;
  CFrameReceiver rx([&](std::uint8_t type, const std::uint8_t* body, std::size_t len) {
    got.push_back({type, Bytes(body, body + len)});
  });
  std::size_t at = 0;
  std::size_t k = 0;
  while (at < stream.size()) {
    std::size_t n = chunks.empty() || chunks[k % chunks.size()] == 0 ? stream.size() - at
                                                                      : chunks[k % chunks.size()];
    n = std::min(n, stream.size() - at);
    rx.Feed(stream.data() + at, n);
    at += n;
    ++k;
  }
  if (buffered) *buffered = rx.Buffered();
  return got;
}

TEST(FrameReceiver, SplitsMergesAndResynchronises) {
  const Bytes a = Frame(2, 20);
  const Bytes b = Frame(16, 300);
  const Bytes c = Frame(0, 5);
  Bytes damaged = Frame(10, 40);
  damaged[20] ^= 0x01;
  const Bytes boardMagic = {0xFE, 0xFE, 0x03, 0x00, 0x00, 0xFF, 0xFF};
  const Bytes garbage(5000, 0x33);
  Bytes feGarbage;  // complete FE FE frames whose checksums never check out
  for (int i = 0; i < 1500; ++i) {
    feGarbage.insert(feGarbage.end(), {0xFE, 0xFE, 0x01, 0x05, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
  }
  const Bytes noStart(20000, 0x55);
  const Bytes f10000 = Frame(7, 10000 - 7);
  const Bytes fMax = Frame(128, kMaxFrameBody);
  // A header that promises a full-size body, with real frames inside its span.
  Bytes fake = {0xFE, 0xFD, 0x05, 0xFF, 0xFF, 0x12, 0x34};
  const Bytes filler(kMaxFrameSize, 0x20);

  struct Case {
    const char* what;
    Bytes stream;
    std::vector<std::size_t> chunks;
    std::vector<std::size_t> expectBodies;  // body lengths in order
    std::size_t expectBuffered;
  };
  const Case cases[] = {
      {"one frame, one byte at a time", a, {1}, {20}, 0},
      {"three frames in one chunk", Cat({a, b, c}), {0}, {20, 300, 5}, 0},
      {"two and a half frames, then the rest", Cat({a, c, b}), {20 + 7 + 5 + 7 + 100, 0}, {20, 5, 300}, 0},
      {"split inside header, checksum and body", Cat({a, b}), {3, 3, 50}, {20, 300}, 0},
      {"fewer than seven bytes wait", Bytes(a.begin(), a.begin() + 6), {0}, {}, 6},
      {"empty body with the board magic", boardMagic, {0}, {0}, 0},
      {"a flipped bit loses that frame only", Cat({damaged, a}), {0}, {20}, 0},
      {"garbage before a frame is dropped", Cat({garbage, a}), {1000}, {20}, 0},
      {"a buffer with no possible frame start is discarded", noStart, {4096}, {}, 0},
      {"FE FE noise is passed over", Cat({feGarbage, c}), {8192}, {5}, 0},
      {"a 10000-byte frame in one chunk", f10000, {0}, {10000 - 7}, 0},
      {"a 10000-byte frame in two chunks", f10000, {5000}, {10000 - 7}, 0},
      {"the largest frame in one chunk", fMax, {0}, {kMaxFrameBody}, 0},
      {"the largest frame in TCP-sized pieces", Cat({fMax, a}), {1448}, {kMaxFrameBody, 20}, 0},
      {"two largest frames in one chunk", Cat({fMax, fMax}), {0}, {kMaxFrameBody, kMaxFrameBody}, 0},
      {"a false header holds frames until its span is complete",
       Cat({fake, a, b, filler}), {4096}, {20, 300}, 0},
      {"a frame after 200 small ones in one chunk",
       [&] {
         Bytes s;
         for (int i = 0; i < 200; ++i) s = Cat({s, c});
         return Cat({s, b});
       }(),
       {0},
       [] {
         std::vector<std::size_t> v(200, 5);
         v.push_back(300);
         return v;
       }(),
       0},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    std::size_t buffered = 0;
    const std::vector<Got> got = Receive(cs.stream, cs.chunks, &buffered);
    std::vector<std::size_t> lengths;
    for (const Got& g : got) lengths.push_back(g.body.size());
    EXPECT_EQ(lengths, cs.expectBodies);
    EXPECT_EQ(buffered, cs.expectBuffered);
  }
}

// An idle connection holds no buffer; a large frame holds one only while it is
// in flight.
TEST(FrameReceiver, BufferGrowsAsFramesNeedItAndIsFreedWhenEmpty) {
  std::size_t frames = 0;
  CFrameReceiver rx([&](std::uint8_t, const std::uint8_t*, std::size_t) { ++frames; });
  EXPECT_EQ(rx.Capacity(), 0u);
  const Bytes small = Frame(2, 20);
  rx.Feed(small.data(), small.size());
  EXPECT_EQ(frames, 1u);
  EXPECT_LE(rx.Capacity(), CFrameReceiver::kKeptCapacity);

  const Bytes header = {0xFE, 0xFD, 0x05, 0xFF, 0xFF};
  rx.Feed(header.data(), header.size());
  EXPECT_LE(rx.Capacity(), CFrameReceiver::kKeptCapacity) << "a promise of a large body costs nothing yet";
  rx.Reset();

  const Bytes large = Frame(128, kMaxFrameBody);
  std::size_t most = 0;
  for (std::size_t at = 0; at < large.size(); at += 1448) {
    rx.Feed(large.data() + at, std::min<std::size_t>(1448, large.size() - at));
    most = std::max(most, rx.Capacity());
  }
  EXPECT_EQ(frames, 2u);
  EXPECT_GE(most + 1448, large.size()) << "all but the last piece held at once";
  EXPECT_LE(most, CFrameReceiver::kMaxCapacity);
  EXPECT_EQ(rx.Capacity(), 0u) << "freed once the frame went out";
  EXPECT_EQ(rx.Buffered(), 0u);
}

TEST(FrameReceiver, HandsOverTypeAndBodyIntact) {
  CJWInitClientMsg init("i");
  init.m_nClientKind = 4;
  const Bytes frame = BuildMsgFrame(init);
  const std::vector<Got> got = Receive(Cat({Bytes{1, 2, 3}, frame}), {2}, nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, kJWInitClient);
  const auto msg = DecodeMsgBody(got[0].type, got[0].body.data(), got[0].body.size());
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(static_cast<const CJWInitClientMsg&>(*msg).m_nClientKind, 4);
}

}  // namespace
