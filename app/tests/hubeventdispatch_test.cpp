#include "app/hubeventdispatch.h"

#include <gtest/gtest.h>

#include "app/eventloop.h"

#include <memory>
#include <string>
#include <vector>

#include "tools/manualexecutor.h"

namespace {

// The registry's record stays opaque here: a stand-in object behind a
// shared_ptr with a no-op deleter is enough to follow the pointer.
int g_boardStandIn[2];
std::shared_ptr<tagQZBoardInfo> StandInBoard(int i) {
  return std::shared_ptr<tagQZBoardInfo>(reinterpret_cast<tagQZBoardInfo*>(&g_boardStandIn[i]),
                                         [](tagQZBoardInfo*) {});
}
std::string BoardName(const tagQZBoardInfo* board) {
  for (int i = 0; i < 2; ++i) {
    if (board == reinterpret_cast<const tagQZBoardInfo*>(&g_boardStandIn[i])) return "B" + std::to_string(i);
  }
  return "?";
}

// A message that records whether its buffers were released and it was freed.
struct Tracker {
  bool released = false;
  bool freed = false;
};

class TrackedMsg : public CQZComMsg {
 public:
  explicit TrackedMsg(Tracker& t) : CQZComMsg("id1", 7), m_t(t) {}
  ~TrackedMsg() override { m_t.freed = true; }
  void ReleaseData() override { m_t.released = true; }

 private:
  Tracker& m_t;
};

class Recorder : public IHubEventHandler {
 public:
  void OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo> board, bool online) override {
    calls.push_back(std::string(online ? "online " : "offline ") + BoardName(board.get()));
  }
  void OnBoardKeyEvent(std::unique_ptr<PenEvent> event) override {
    calls.push_back("key " + event->m_strBoardId);
  }
  void OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) override {
    calls.push_back("work " + std::to_string(event->m_dwConnID));
    FreeMsgEvent(std::move(event));
  }
  void OnRemoteLinkEvent(std::uint32_t connId, bool connected) override {
    calls.push_back(std::string(connected ? "remote up " : "remote down ") + std::to_string(connId));
  }
  void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) override {
    calls.push_back("remote text " + std::to_string(event->m_dwConnID));
    FreeMsgEvent(std::move(event));
  }
  std::vector<std::string> calls;
};

enum class With { kNothing, kBoard, kPen, kMsg, kEmptyMsgEvent, kConnId };

struct Case {
  const char* what;
  int code;
  With payload;
  const char* expectedCall;  // nullptr: no handler runs
};

HubEvent Make(const Case& c, Tracker& tracker) {
  HubEvent ev;
  ev.code = c.code;
  switch (c.payload) {
    case With::kNothing:
      break;
    case With::kBoard:
      ev.board = StandInBoard(1);
      break;
    case With::kPen:
      ev.pen = std::make_unique<PenEvent>("B2");
      break;
    case With::kMsg:
      ev.msg = std::make_unique<tagMsgEvent>(42, std::make_unique<TrackedMsg>(tracker));
      break;
    case With::kEmptyMsgEvent:
      ev.msg = std::make_unique<tagMsgEvent>(42, nullptr);
      break;
    case With::kConnId:
      ev.connId = 9;
      break;
  }
  return ev;
}

TEST(HubEventDispatch, RoutesEachCodeAndFreesWhatNobodyTakes) {
  const Case cases[] = {
      {"board online goes to the state handler", kEvBoardOnline, With::kBoard, "online B1"},
      {"board offline goes to the state handler", kEvBoardOffline, With::kBoard, "offline B1"},
      {"board online without a board is dropped", kEvBoardOnline, With::kNothing, nullptr},
      {"a key event goes to the key handler", kEvBoardKey, With::kPen, "key B2"},
      {"a key code without its event is dropped", kEvBoardKey, With::kNothing, nullptr},
      {"an upstream connect has no action", kEvUpstreamConnected, With::kConnId, nullptr},
      {"an upstream close has no action", kEvUpstreamClosed, With::kConnId, nullptr},
      {"an upstream main message is freed", kEvUpstreamMainMsg, With::kMsg, nullptr},
      {"an upstream board message is freed", kEvUpstreamBoardMsg, With::kMsg, nullptr},
      {"a work-client message goes to its handler", kEvWorkClientMsg, With::kMsg, "work 42"},
      {"a work-client event without a message is dropped", kEvWorkClientMsg, With::kEmptyMsgEvent, nullptr},
      {"a recognition connect reports the link up", kEvRemoteConnected, With::kConnId, "remote up 9"},
      {"a recognition close reports the link down", kEvRemoteClosed, With::kConnId, "remote down 9"},
      {"a recognition text goes to its handler", kEvRemoteText, With::kMsg, "remote text 42"},
      {"an unknown code is freed", 11, With::kMsg, nullptr},
      {"a negative code is freed", -1, With::kMsg, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tracker tracker;
    Recorder recorder;
    CManualExecutor ui;
    DispatchHubEvent(Make(c, tracker), recorder, ui);
    if (c.expectedCall) {
      EXPECT_EQ(recorder.calls, std::vector<std::string>{c.expectedCall});
    } else {
      EXPECT_TRUE(recorder.calls.empty());
    }
    if (c.payload == With::kMsg) {
      EXPECT_TRUE(tracker.released) << "ReleaseData runs before the message goes";
      EXPECT_TRUE(tracker.freed);
    }
  }
}

TEST(HubEventDispatch, BoardRecordOutlivesTheEventWhileTheRegistryHoldsIt) {
  auto record = StandInBoard(0);
  HubEvent ev;
  ev.code = kEvBoardOffline;
  ev.board = record;
  Recorder recorder;
  CManualExecutor ui;
  DispatchHubEvent(std::move(ev), recorder, ui);
  EXPECT_EQ(record.use_count(), 1) << "the dispatcher keeps no reference";
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"offline B0"});
}

// The poster hands an event to the handler on the loop's thread; one the loop
// refuses after quit is freed at once, the way handlers free messages.
TEST(HubEventPoster, HandsEventsToTheLoopAndFreesRefusedOnes) {
  struct PostCase {
    const char* what;
    bool quitFirst;
    const char* expectedCall;  // nullptr: no handler runs
  };
  const PostCase cases[] = {
      {"a running loop hands the text to its handler", false, "remote text 42"},
      {"after quit the text is released and freed on the posting thread", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tracker tracker;
    Recorder recorder;
    CEventLoop loop;
    CHubEventPoster poster(loop, recorder);
    if (c.quitFirst) loop.Quit();
    poster.Post(Make({c.what, kEvRemoteText, With::kMsg, c.expectedCall}, tracker));
    if (c.quitFirst) {
      EXPECT_TRUE(tracker.released);
      EXPECT_TRUE(tracker.freed);
    } else {
      EXPECT_TRUE(recorder.calls.empty()) << "nothing runs before the loop does";
    }
    loop.RunPending();
    if (c.expectedCall) {
      EXPECT_EQ(recorder.calls, std::vector<std::string>{c.expectedCall});
    } else {
      EXPECT_TRUE(recorder.calls.empty());
    }
    EXPECT_TRUE(tracker.released) << "ReleaseData runs before the message goes";
    EXPECT_TRUE(tracker.freed);
  }
}

}  // namespace
