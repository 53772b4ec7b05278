// Work-link messages: our encode + frame and receive + decode of representative
// messages, beside msgpack-c packing and unpacking the same msgpack object alone.
// Run: build/perf/msg_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "common/msgcodec.h"
#include "common/msgframe.h"

namespace {

std::unique_ptr<CQZComMsg> InitMeeting() {
  auto m = std::make_unique<CJWInitMeetingMsg>("a1b2c3d41");
  m->m_strMeetingId = "meeting-2026-12-17-0001";
  m->m_strMeetingName = "Class 3 Grade 7";
  m->m_nMode = 1;
  for (int i = 0; i < 60; ++i) {
    tagUserBoardInfo u("meeting-2026-12-17-0001", "student" + std::to_string(1000 + i),
                       "QZB" + std::to_string(880000 + i));
    u.m_dwValue = 12;
    u.m_strLinkText = std::to_string(i + 1);
    u.m_byBoardMode = 3;
    u.m_byBoardState = 2;
    u.m_nPointCount = 1500 + i * 37;
    u.m_ullTimeBase = 1765950000000ull + i * 1000;
    u.m_nameItem.m_strText = "name" + std::to_string(i);
    m->m_vecMembers.push_back(u);
  }
  return m;
}

std::unique_ptr<CQZComMsg> DataPacket() {
  auto m = std::make_unique<CJWBoardsDataPacketMsg>("a1b2c3d42");
  std::vector<std::uint8_t> point;
  for (int b = 0; b < 60; ++b) {
    tagJWBoardDataPacket p("QZB" + std::to_string(880000 + b));
    p.m_nFirstSeq = 4000 + b;
    for (int i = 0; i < 10; ++i) {
      PackedPenPoint pt;
      pt.m_dwTime = 120000 + i * 7;
      pt.m_byStatus = static_cast<std::uint8_t>(0x10 | (i == 0 ? 2 : 3));
      pt.m_fX = 0.31f + static_cast<float>(i) * 0.001f;
      pt.m_fY = 0.62f - static_cast<float>(i) * 0.001f;
      pt.m_fPressure = 0.5f;
      point.clear();
      PackPenPoint(pt, point);
      p.AppendRecord(point.data(), point.size());
    }
    m->m_nRawTotal += p.m_nTotal;
    m->m_vecPackets.push_back(std::move(p));
  }
  return m;
}

std::unique_ptr<CQZComMsg> AnswerCard() {
  auto card = std::make_unique<CQZTMPaperMsg>("a1b2c3d43");
  card->m_strQuestionId = "f00d01:11";
  card->m_strTitle = "Unit 4 quiz";
  card->m_nAction = 4;
  for (int i = 0; i < 10; ++i) {
    CQZTMRadioMsg q("a1b2c3d4" + std::to_string(100 + i));
    q.m_strQuestionId = "f00d01:" + std::to_string(i + 1);
    q.m_strText1 = "Question " + std::to_string(i + 1);
    q.m_strText5 = "zh_CN";
    q.m_nNumber = i;
    q.m_nStatus = 1;
    q.m_nAction = 4;
    q.m_vecOptions = {"A", "B", "C", "D"};
    q.m_nAnswer = i % 4;
    card->AppendQuestion(q);
  }
  return card;
}

using Maker = std::unique_ptr<CQZComMsg> (*)();

// The msgpack part of a frame body (types 7 and 128 start with its length).
std::vector<std::uint8_t> MsgpackPart(const std::vector<std::uint8_t>& frame, int type) {
  const std::size_t off = kFrameHeaderSize + ((type == 7 || type == 128) ? 2 : 0);
  std::size_t len = frame.size() - off;
  if (type == 7 || type == 128) len = frame[7] | (frame[8] << 8);
  return {frame.begin() + off, frame.begin() + off + len};
}

void BM_EncodeFrame(benchmark::State& state, Maker make) {
  const auto msg = make();
  for (auto _ : state) {
    std::vector<std::uint8_t> frame = BuildMsgFrame(*msg);
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_MsgpackPack(benchmark::State& state, Maker make) {
  const auto msg = make();
  const auto part = MsgpackPart(BuildMsgFrame(*msg), msg->m_nType);
  const msgpack::object_handle oh =
      msgpack::unpack(reinterpret_cast<const char*>(part.data()), part.size());
  for (auto _ : state) {
    msgpack::sbuffer buf;
    msgpack::pack(buf, oh.get());
    benchmark::DoNotOptimize(buf.data());
  }
}

void BM_ReceiveDecode(benchmark::State& state, Maker make) {
  const auto msg = make();
  const std::vector<std::uint8_t> frame = BuildMsgFrame(*msg);
  int decoded = 0;
  CFrameReceiver rx([&](std::uint8_t type, const std::uint8_t* body, std::size_t len) {
    auto m = DecodeMsgBody(type, body, len);
    decoded += m != nullptr;
    benchmark::DoNotOptimize(m.get());
  });
  constexpr std::size_t kSegment = 1448;  // what TCP hands over at a time
  for (auto _ : state) {
    for (std::size_t at = 0; at < frame.size(); at += kSegment) {
      rx.Feed(frame.data() + at, std::min(kSegment, frame.size() - at));
    }
  }
  if (decoded != static_cast<int>(state.iterations())) state.SkipWithError("frame not decoded");
}

void BM_MsgpackUnpack(benchmark::State& state, Maker make) {
  const auto msg = make();
  const auto part = MsgpackPart(BuildMsgFrame(*msg), msg->m_nType);
  for (auto _ : state) {
    msgpack::object_handle oh = msgpack::unpack(reinterpret_cast<const char*>(part.data()), part.size());
    benchmark::DoNotOptimize(oh.get().type);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_EncodeFrame, init_meeting_60, &InitMeeting);
BENCHMARK_CAPTURE(BM_MsgpackPack, init_meeting_60, &InitMeeting);
BENCHMARK_CAPTURE(BM_ReceiveDecode, init_meeting_60, &InitMeeting);
BENCHMARK_CAPTURE(BM_MsgpackUnpack, init_meeting_60, &InitMeeting);
BENCHMARK_CAPTURE(BM_EncodeFrame, data_packet_60x10, &DataPacket);
BENCHMARK_CAPTURE(BM_MsgpackPack, data_packet_60x10, &DataPacket);
BENCHMARK_CAPTURE(BM_ReceiveDecode, data_packet_60x10, &DataPacket);
BENCHMARK_CAPTURE(BM_MsgpackUnpack, data_packet_60x10, &DataPacket);
BENCHMARK_CAPTURE(BM_EncodeFrame, answer_card_10, &AnswerCard);
BENCHMARK_CAPTURE(BM_MsgpackPack, answer_card_10, &AnswerCard);
BENCHMARK_CAPTURE(BM_ReceiveDecode, answer_card_10, &AnswerCard);
BENCHMARK_CAPTURE(BM_MsgpackUnpack, answer_card_10, &AnswerCard);

BENCHMARK_MAIN();
