// libFuzzer entry: what an upstream class server sends, through the frame parser
// of both upstream clients and their handlers, then every reply they posted
// applied to the boards they know.
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "fuzz/fuzzinput.h"
#include "net/boardmainclient.h"
#include "net/boardupclient.h"
#include "net/qzboardinfo.h"
#include "net/uploadtable.h"

namespace {

class Sink : public IEventSink {
 public:
  void Post(HubEvent ev) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::move(ev));
  }
  std::vector<HubEvent> Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_events);
  }

 private:
  std::mutex m_mutex;
  std::vector<HubEvent> m_events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::shared_ptr<tagQZBoardInfo>> boards;
  for (const char* id : {"B1", "B2", ""}) {
    auto board = std::make_shared<tagQZBoardInfo>(id);
    for (int i = 0; i < 3; ++i) {
      tagQZDataPacket* pt = board->NextPointSlot();
      pt->m_byStatus = kPenMove;
      board->AddPoint(pt);
    }
    boards.push_back(board);
  }
  Sink sink;
  CUploadTable uploads;
  CBoardMainClient main(sink, uploads, [&] { return boards; }, 0);
  CBoardUpClient up(sink, uploads);
  for (const auto& board : boards) up.AddBoard(board);
  qzfuzz::ForEachChunk(data + 1, size - 1, data[0], [&](const std::uint8_t* chunk, std::size_t length) {
    main.ParseFrames(chunk, length);
    up.ParseFrames(chunk, length);
  });
  for (HubEvent& ev : sink.Take()) {
    if (!ev.msg || !ev.msg->m_pMsg) continue;
    const CQZComMsg* msg = ev.msg->m_pMsg.get();
    main.ApplyInitBoardsReply(dynamic_cast<const CJWInitBoardsReplyMsg*>(msg));
    up.ApplyBoardsDataReply(dynamic_cast<const CJWBoardsDataPacketReplyMsg*>(msg));
  }
  for (const auto& board : boards) {
    // Positions taken from a peer never point before the first point.
    if (uploads.Position(board) < 0) std::abort();
  }
  return 0;
}
