#include "app/recognitionflow.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/boardoutput.h"
#include "app/recognizedtexts.h"
#include "app/recognitionlink.h"
#include "app/textframe.h"
#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/qzcommsg.h"
#include "common/jwmsg.h"
#include "common/serverconfig.h"
#include "net/boardregistry.h"
#include "net/meetingregistry.h"
#include "net/qzboardinfo.h"
#include "net/recgresponses.h"
#include "net/recgtext.h"
#include "tools/manualexecutor.h"
#include "tools/pollwait.h"
#include "tools/recgstub.h"

namespace fs = std::filesystem;

namespace {

// Boards and members come from a real meeting registry; what the flow asks of
// the other components and of the board output is recorded, texts in UTF-8.
class FakeHost : public IBoardOutput,
                 public IRecgResponses,
                 public IRecognizedWifiNames,
                 public IRecognizedAnswers {
 public:
  void QueueFrame(std::uint32_t connId, const std::string& frame) override {
    calls.push_back("frame " + std::to_string(connId));
    frames.push_back(frame);
  }
  void QueueBlankFrames(std::uint32_t connId) override { calls.push_back("blank " + std::to_string(connId)); }
  void SendCmd(std::uint32_t connId, const std::string& cmd) override {
    calls.push_back("cmd " + std::to_string(connId) + " " + cmd);
  }
  void ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey, int number,
                              const std::string& text) override {
    calls.push_back("wifi " + board->m_strBoardId + " " + boardKey + " " + std::to_string(number) + " " +
                    AnsiToUtf8(text));
  }
  void SendRecgResp(std::uint32_t connId, const std::string& boardId, const std::string& text) override {
    calls.push_back("resp " + std::to_string(connId) + " " + boardId + " " + AnsiToUtf8(text));
  }
  void ApplyRecognizedAnswer(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                             const std::string& questionId, const std::string& text) override {
    calls.push_back("answer " + board->m_strBoardId + " " + boardKey + " " + questionId + " " + AnsiToUtf8(text));
  }

  CMeetingRegistry meetings{CServerSettings{}, [] { return std::int64_t{0}; }};
  std::vector<std::string> calls;
  std::vector<std::string> frames;
};

// Drops what the link posts: the tests drive the flow's handlers themselves.
class NullSink : public IEventSink {
 public:
  void Post(HubEvent) override {}
};

std::shared_ptr<tagQZBoardInfo> OnlineBoard(const std::string& id, std::uint32_t connId) {
  auto board = std::make_shared<tagQZBoardInfo>(id);
  board->m_dwConnID.store(connId);
  return board;
}

// Records one closed stroke of three points the way the pen decoder does, then
// submits it: the board waits for its result.
void WriteAndSubmitStroke(tagQZBoardInfo& board) {
  board.StartRecording();
  const int statuses[] = {kPenDown, kPenMove, kPenUp};
  float at = 0.1f;
  for (const int status : statuses) {
    tagQZDataPacket* pt = board.NextPointSlot();
    pt->m_byStatus = static_cast<std::uint8_t>(status);
    pt->m_fNormFlipY = at;
    pt->m_fNormX = at;
    at += 0.1f;
    board.OnRecordedPoint(status, board.AddPoint(pt), 1000000);
  }
  board.MarkSubmitted();
}

std::string ReplyText(const std::string& type, const std::string& outputFile, const std::string& task,
                      const std::string& boardId) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "type", type.c_str());
  cJSON_AddStringToObject(root, "uuid", "u");
  cJSON_AddNumberToObject(root, "errorCode", 0);
  cJSON_AddStringToObject(root, "outputFile", outputFile.c_str());
  cJSON* custom = cJSON_AddObjectToObject(cJSON_AddObjectToObject(root, "jsonOutput"), "custom");
  cJSON_AddStringToObject(custom, "task", task.c_str());
  cJSON_AddStringToObject(custom, "id", boardId.c_str());
  char* text = cJSON_PrintUnformatted(root);
  std::string out = text;
  cJSON_free(text);
  cJSON_Delete(root);
  return out;
}

std::unique_ptr<tagMsgEvent> ReplyEvent(const std::string& text) {
  auto msg = std::make_unique<CPVServerMsg>("x");
  msg->m_strText = text;
  return std::make_unique<tagMsgEvent>(1, std::move(msg));
}

// B1 is online on connection 7 with a member, B2 online on 8 without one; the
// link is not started unless a test starts it against the stub.
class RecognitionFlowTest : public ::testing::Test {
 protected:
  RecognitionFlowTest() { m_flow.SetAnswers(m_host); }
  void SetUp() override {
    fs::remove_all(m_root);
    fs::create_directories(m_root / "input");
    fs::create_directories(m_root / "out");
    m_host.meetings.BoardOnline(7, "B1", 3, false);
    m_host.meetings.BoardOnline(8, "B2", 3, false);
    ASSERT_TRUE(m_host.meetings.AddMeeting("M1", "lesson", 0, 0));
    m_host.meetings.EnterMembers("M1", 1, {tagUserBoardInfo("M1", "u", "B1")});
    m_config.SetInputPath(Utf8ToWide((m_root / "input").string()));
  }
  void TearDown() override {
    m_link.Stop();
    m_stub.Stop();
    fs::remove_all(m_root);
  }
  void Connect() {
    ASSERT_TRUE(m_stub.Start(0));
    m_link.Start(L"127.0.0.1", m_stub.Port());
    ASSERT_TRUE(qztest::PollUntil([&] { return m_link.Client().IsConnected(); }));
  }
  std::size_t PointFiles() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_root / "input"), fs::directory_iterator()));
  }

  const fs::path m_root = fs::temp_directory_path() / ("recgflow_test_" + std::to_string(::getpid()));
  CRecgStub m_stub{(m_root / "out").string()};
  NullSink m_sink;
  CManualExecutor m_ui;
  CRecognitionLink m_link{m_sink, m_ui};
  CServerConfig m_config;
  FakeHost m_host;
  CRecognitionFlow m_flow{m_link, m_config, m_ui, m_host, {m_host.meetings, m_host, m_host}};
};

// Each task reaches exactly one target, with the board, its key, the number or
// question id and the text made one line; keyed tasks need a member on the
// board, a plain text only an online board.
TEST_F(RecognitionFlowTest, EachTaskReachesItsOneTarget) {
  struct Case {
    std::string task;
    std::string board;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"", "B1", {"frame 7"}},
      {"", "B2", {"frame 8"}},  // a plain text needs no member
      {"", "B9", {}},           // not online
      {"TASK=1", "B1", {"wifi B1 B1 1 第一 第二"}},
      {"TASK=2", "B1", {"wifi B1 B1 2 第一 第二"}},  // the mode keys decide which numbers act
      {"TASK=0", "B1", {}},
      {"TASK=x", "B1", {}},
      {"TASK=1", "B2", {}},  // no member
      {"USER=5", "B1", {"resp 5 B1 第一 第二"}},
      {"USER=5", "B2", {}},
      {"USER=-5", "B1", {}},
      {"TM=Q7", "B1", {"answer B1 B1 Q7 第一 第二"}},
      {"TM=Q=7", "B1", {"answer B1 B1 Q=7 第一 第二"}},  // the value is all after the first "="
      {"TM=Q7", "B2", {}},
      {"TM=Q7", "B9", {}},
      {"tm=Q7", "B1", {}},
      {"TM", "B1", {}},
      {"=5", "B1", {}},
      {"OTHER=1", "B1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + "@" + c.board);
    m_host.calls.clear();
    m_host.frames.clear();
    m_flow.ApplyRecgResult(c.board, c.task, Utf8ToAnsi("第一\r\n第二"));
    EXPECT_EQ(m_host.calls, c.calls);
    for (const std::string& frame : m_host.frames) {
      EXPECT_EQ(frame, textframe::BuildPlainFrame(textframe::kPosMiddle, Utf8ToAnsi("第一 第二")));
    }
  }
}

// A request that does not go out leaves the board recording with its strokes,
// so the student may submit again; with an input folder the point file was
// written before the send failed; without one, or without a closed stroke,
// nothing is written.
TEST_F(RecognitionFlowTest, AnUnsentRequestLetsTheBoardRecordAgain) {
  struct Case {
    const char* what;
    bool inputPath;
    bool stroke;
    std::size_t files;
  };
  const Case cases[] = {
      {"link down", true, true, 1},
      {"no input folder", false, true, 0},
      {"no closed stroke", true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root / "input");
    fs::create_directories(m_root / "input");
    m_config.SetInputPath(c.inputPath ? Utf8ToWide((m_root / "input").string()) : std::wstring());
    auto board = OnlineBoard("B1", 7);
    if (c.stroke) {
      WriteAndSubmitStroke(*board);
    } else {
      board->StartRecording();
      board->MarkSubmitted();
    }
    ASSERT_TRUE(board->IsWaiting());
    EXPECT_FALSE(m_flow.SubmitStrokesForRecg(board, "zh_CN", "", "TM=Q1"));
    EXPECT_FALSE(board->IsWaiting());
    EXPECT_TRUE(board->IsRecording());
    EXPECT_EQ(board->GetStrokeLists().x.size(), c.stroke ? 1u : 0u);
    EXPECT_EQ(PointFiles(), c.files);
  }
}

// Replies are taken only while the link is switched on, and only a
// "recg_reply" routes its output file's content by the task it carries back.
TEST_F(RecognitionFlowTest, RepliesRouteOnlyWhileTheLinkIsOn) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const fs::path out = m_root / "out" / "result.json";
  std::ofstream(out) << "{\"content\":\"七\\n八\"}";
  struct Case {
    const char* what;
    bool on;
    std::string text;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"recg_reply", true, ReplyText("recg_reply", out.string(), "USER=5", "B1"), {"resp 5 B1 七 八"}},
      {"to the board", true, ReplyText("recg_reply", out.string(), "", "B2"), {"frame 8"}},
      {"init_reply", true, ReplyText("init_reply", out.string(), "USER=5", "B1"), {}},
      {"no output file", true, ReplyText("recg_reply", (m_root / "none.json").string(), "", "B1"), {}},
      {"link off", false, ReplyText("recg_reply", out.string(), "USER=5", "B1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.on) m_link.Stop();
    m_host.calls.clear();
    m_flow.OnRemoteMsg(ReplyEvent(c.text));
    EXPECT_EQ(m_host.calls, c.calls);
  }
}

// A batch request is kept from its sending until a final state: state 0
// accepts it, 1 finishes and a negative state fails it, and both free it;
// other states and unknown ids change nothing. A request that was not sent is
// not kept.
TEST_F(RecognitionFlowTest, BatchRequestsLiveUntilAFinalState) {
  auto board = OnlineBoard("B1", 7);
  WriteAndSubmitStroke(*board);
  EXPECT_FALSE(m_flow.BuildBatchRecgRequest(board, 2, "ext")) << "link down";
  EXPECT_EQ(m_flow.FindBatchRecgRequest(""), nullptr);

  ASSERT_NO_FATAL_FAILURE(Connect());
  struct Case {
    std::vector<int> states;
    int keptState;  // -1: freed
  };
  const Case cases[] = {
      {{}, 0}, {{0}, 1}, {{2}, 0}, {{0, 3}, 1}, {{1}, -1}, {{0, 1}, -1}, {{-2}, -1}, {{0, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.states));
    const std::size_t texts = m_stub.Texts().size();
    ASSERT_TRUE(m_flow.BuildBatchRecgRequest(board, 2, "ext"));
    ASSERT_TRUE(m_stub.WaitForTexts(texts + 1));
    cJSON* sent = cJSON_Parse(m_stub.Texts().back().c_str());
    ASSERT_NE(sent, nullptr);
    const std::string uuid = cJSON_GetObjectItemCaseSensitive(sent, "uuid")->valuestring;
    cJSON_Delete(sent);
    ASSERT_NE(m_flow.FindBatchRecgRequest(uuid), nullptr);

    m_flow.UpdateBatchRecgState(0, uuid + "x", 1);  // another id
    for (const int state : c.states) m_flow.UpdateBatchRecgState(0, uuid, state);
    const auto* request = m_flow.FindBatchRecgRequest(uuid);
    if (c.keptState < 0) {
      EXPECT_EQ(request, nullptr);
    } else {
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(request->m_nState, c.keptState);
      EXPECT_EQ(request->m_vecItems.size(), 1u);
    }
  }
}

}  // namespace
