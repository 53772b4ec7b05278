// The recognition exchange over loopback with simulated boards, a simulated
// meeting client and the recognition-service stub; the link is opened from its
// settings, the reconnect thread runs with short periods and tests wait on
// conditions. RecgExchangeTest builds the recognition side alone: the link and
// the flow over the real registry, board server, board sender, mode keys and
// work server, with a small work hub in place of the program's. The answer-card
// cases (RecgCardExchangeTest) run the server's components without a hub
// (app/tests/serverloopback.h): their keys and card messages reach the answer
// cards through the event routes.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/boardsender.h"
#include "app/eventloop.h"
#include "app/hubeventdispatch.h"
#include "app/modekeys.h"
#include "app/recognitionflow.h"
#include "app/recognitionlink.h"
#include "app/tests/boardscreen.h"
#include "app/tests/onloop.h"
#include "app/tests/serverloopback.h"
#include "common/helpers.h"
#include "common/hubevents.h"
#include "common/jwmsg.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "common/serverconfig.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/recgtext.h"
#include "net/sendtesttable.h"
#include "net/wfserver.h"
#include "net/workserver.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/pollwait.h"
#include "tools/recgstub.h"
#include "tools/testworkhub.h"
#include "tools/worksim.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 20s;  // generous for sanitizer builds
const char* const kSign = "0123456789abcdef0123456789abcdef012";

using qztest::PollUntil;
using boardscreen::Shown;
using boardscreen::TextFrames;

std::string Json(cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(item);
  return out;
}

// A "recg_reply" as the service sends it, framed.
std::string RecgReply(const std::string& outputFile, const std::string& task, const std::string& boardId,
                      int errorCode = 0) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "type", "recg_reply");
  cJSON_AddStringToObject(root, "uuid", "u");
  if (errorCode >= 0) cJSON_AddNumberToObject(root, "errorCode", errorCode);
  cJSON_AddStringToObject(root, "outputFile", outputFile.c_str());
  cJSON* custom = cJSON_AddObjectToObject(cJSON_AddObjectToObject(root, "jsonOutput"), "custom");
  cJSON_AddStringToObject(custom, "task", task.c_str());
  cJSON_AddStringToObject(custom, "id", boardId.c_str());
  return FrameRecgText(Json(root));
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string OutputJson(const std::string& contentUtf8) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "content", contentUtf8.c_str());
  return Json(root);
}

}  // namespace

// What both fixtures share: the stub, the folders, the settings file, the loop
// on a thread of its own as the UI thread, and the simulated peers. Each
// fixture says where its servers listen and which link and boards it has.
class ExchangeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("recgexchange-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "input" / "out");
    fs::create_directories(m_root / "work");
    fs::create_directories(m_root / "elsewhere");
    m_stub = std::make_unique<CRecgStub>((m_root / "input" / "out").string());
    ASSERT_TRUE(m_stub->Start(0));
  }

  // Ends the loop; as the program does once its loop ended, the components
  // stop on the UI thread (StopOnUi), before the stub goes.
  void EndLoop() {
    if (!m_loopThread.joinable()) {
      StopOnUi();  // no loop ran: the test's thread is still the UI thread
      return;
    }
    m_loop.Quit();
    m_loopThread.join();
  }
  virtual void StopOnUi() = 0;
  void RemoveFiles() {
    m_stub.reset();
    fs::remove_all(m_root);
  }

  virtual std::uint16_t BoardPort() = 0;
  virtual std::uint16_t WorkPort() = 0;
  virtual CRecognitionLink& Link() = 0;
  virtual std::shared_ptr<tagQZBoardInfo> OnlineBoard(const std::string& id) = 0;

  // Settings as default.ini gives them. `input` is the configured InputPath.
  void ReadSettings(CServerConfig& config, const fs::path& input) {
    const fs::path ini = m_root / "default.ini";
    WriteFile(ini, "[SysInfo]\nState=6\nRemoteIP=127.0.0.1\nRemotePort=" + std::to_string(m_stub->Port()) +
                       "\nInputPath=" + input.string() + "\nWorkPath=" + (m_root / "work").string() +
                       "\n[Recognition]\nSign=" + kSign + "\n");
    config.SetIniPath(Utf8ToWide(ini.string()));
    config.ReadConfig();
  }
  // Opens the link from the settings, then runs the loop until the link is up
  // and its init went out.
  void OpenLinkAndRun(const CServerConfig& config) {
    Link().SetReconnectPeriods({10ms, 50ms, 10ms});
    Link().Open(config);
    m_loopThread = std::thread([this] {
      m_loop.Run();
      StopOnUi();
    });
    ASSERT_TRUE(PollUntil([&] { return Link().Client().IsConnected(); }));
    ASSERT_TRUE(m_stub->WaitForTexts(1));
  }

  template <class Fn>
  auto OnUi(Fn fn) {
    return qztest::RunOnLoop(m_loop, std::move(fn));
  }

  std::unique_ptr<CBoardSimulator> Board(const std::string& id) {
    auto sim = std::make_unique<CBoardSimulator>();
    EXPECT_TRUE(sim->Connect("127.0.0.1", BoardPort()));
    EXPECT_TRUE(sim->Identify(id, 3));
    EXPECT_TRUE(PollUntil([&] { return OnlineBoard(id) != nullptr; }));
    return sim;
  }

  // A meeting client opens meeting M1 with the boards' members.
  std::unique_ptr<CWorkClientSim> MeetingClient(const std::vector<std::string>& boards) {
    auto client = std::make_unique<CWorkClientSim>();
    EXPECT_TRUE(client->Connect("127.0.0.1", WorkPort()));
    client->InitClient(3);
    EXPECT_TRUE(client->WaitForType(kJWInitClientReply, 1, kWait));
    std::vector<tagUserBoardInfo> members;
    for (const std::string& b : boards) members.emplace_back("M1", "u" + b, b);
    client->InitMeeting("M1", "lesson", 1, members);
    EXPECT_TRUE(client->WaitForType(kJWInitMeetingReply, 1, kWait));
    return client;
  }

  // Sends a reply with an empty task and a marker text, then waits until the
  // board shows it: everything done before has reached the board.
  void Sentinel(CBoardSimulator& board, const std::string& boardId, const std::string& marker) {
    const fs::path file = m_root / "input" / ("sentinel-" + marker + ".json");
    WriteFile(file, OutputJson(marker));
    ASSERT_TRUE(m_stub->SendRaw(RecgReply(file.string(), "", boardId)));
    ASSERT_TRUE(PollUntil([&] {
      const auto frames = TextFrames(board);
      return !frames.empty() && frames.back() == Shown{0, marker};
    })) << marker;
  }

  int RecgRequestCount() const { return static_cast<int>(m_stub->RecgRequests().size()); }

  fs::path m_root;
  std::unique_ptr<CRecgStub> m_stub;
  CEventLoop m_loop;
  std::thread m_loopThread;
};

// The recognition side alone: the link posts through the event poster to the
// flow; boards and members are the registry's (a small work hub owns it and
// routes the meeting client's set-up to the real work server); routed texts go
// to the real board sender, mode keys and work server.
class RecgExchangeTest : public ExchangeFixture, private IHubEventHandler {
 protected:
  void TearDown() override {
    EndLoop();
    m_wfServer.Stop();
    m_workHub.RunOnUi([&] {
      m_workServer.Stop();
      m_workHub.SetWorkServer(nullptr);
      m_ownWorkServer.reset();
    });
    RemoveFiles();
  }
  std::unique_ptr<CWorkServer> MakeOnWorkHub() {
    std::unique_ptr<CWorkServer> made;
    m_workHub.RunOnUi([&] { made = std::make_unique<CWorkServer>(m_workHub.Meetings(), m_workHub, m_workHub); });
    return made;
  }
  void StopOnUi() override {
    m_link.StopReconnect();
    m_link.Stop();
    m_sender.Stop();
  }

  void Launch() {
    ReadSettings(m_config, m_root / "input");
    m_workHub.SetWorkServer(&m_workServer);
    m_sender.BuildBlankFrames();
    ASSERT_TRUE(m_wfServer.Start(0));
    bool workStarted = false;
    m_workHub.RunOnUi([&] { workStarted = m_workServer.Start(0); });
    ASSERT_TRUE(workStarted);
    m_sender.Start();
    ASSERT_NO_FATAL_FAILURE(OpenLinkAndRun(m_config));
  }

  std::uint16_t BoardPort() override { return m_wfServer.GetListenPort(); }
  std::uint16_t WorkPort() override { return m_workServer.GetListenPort(); }
  CRecognitionLink& Link() override { return m_link; }
  std::shared_ptr<tagQZBoardInfo> OnlineBoard(const std::string& id) override {
    return m_workHub.Meetings().FindOnlineBoard(id);
  }

  // Stops the client on the UI thread and, in the same step, posts an event as
  // if the link had queued it just before.
  void StopRemoteClientThenPost(HubEvent ev) {
    OnUi([&] {
      m_link.Stop();
      m_events.Post(std::move(ev));
    });
  }

  CServerConfig m_config;
  CTestWorkHub m_workHub;
  // The board server is started and stopped by the test's thread: its UI thread.
  CManualExecutor m_boardsUi;
  CWFServer m_wfServer{&m_workHub, &m_workHub, m_boardsUi};
  // The work server's UI thread is the work hub's, which routes its clients'
  // set-up to it: made, started, stopped and freed there.
  std::unique_ptr<CWorkServer> m_ownWorkServer = MakeOnWorkHub();
  CWorkServer& m_workServer = *m_ownWorkServer;
  CSendTestTable m_tests;  // no send test runs here
  CBoardSender m_sender{[this](std::uint32_t connId, const std::string& cmd) { m_wfServer.SendCmd(connId, cmd); },
                        m_loop, m_workHub.Meetings(), m_tests};
  CModeKeys m_modeKeys{m_workHub.Meetings(), m_loop, m_sender,
                       [this](int number) { return m_config.GetClassPreset(number); }};
  CHubEventPoster m_events{m_loop, *this};
  CRecognitionLink m_link{m_events, m_loop};
  CRecognitionFlow m_flow{m_link, m_config, m_loop, m_sender, {m_workHub.Meetings(), m_workServer, m_modeKeys}};

 private:
  // The link's events go to the flow; nothing else posts here.
  void OnBoardStateEvent(std::shared_ptr<tagQZBoardInfo>, bool) override {}
  void OnBoardKeyEvent(std::unique_ptr<PenEvent>) override {}
  void OnWorkClientMsg(std::unique_ptr<tagMsgEvent> event) override { FreeMsgEvent(std::move(event)); }
  void OnRemoteLinkEvent(std::uint32_t connId, bool connected) override { m_flow.OnLinkEvent(connId, connected); }
  void OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) override { m_flow.OnRemoteMsg(std::move(event)); }
};

// The answer cards with recognition: the server's components, whose event
// routes take the boards' keys and the meeting client's cards to the answer
// cards.
class RecgCardExchangeTest : public ExchangeFixture {
 protected:
  void TearDown() override {
    EndLoop();
    RemoveFiles();
  }
  void StopOnUi() override {
    m_server.Stop();
    m_parts.reset();
  }

  void Launch(const fs::path& input) {
    ReadSettings(m_server.config, input);
    ASSERT_TRUE(m_server.Start(true));
    ASSERT_NO_FATAL_FAILURE(OpenLinkAndRun(m_server.config));
  }
  void Launch() { Launch(m_root / "input"); }

  std::uint16_t BoardPort() override { return m_server.wfServer.GetListenPort(); }
  std::uint16_t WorkPort() override { return m_server.workServer.GetListenPort(); }
  CRecognitionLink& Link() override { return m_server.recgLink; }
  std::shared_ptr<tagQZBoardInfo> OnlineBoard(const std::string& id) override {
    return m_server.meetings.FindOnlineBoard(id);
  }

  // Starts a card of fill-in questions with recognition; returns their hub ids.
  std::vector<std::string> StartFillInCard(CWorkClientSim& client, int count) {
    CQZTMPaperMsg start(client.NextId());
    start.m_nAction = 0;
    start.m_strTitle = "quiz";
    for (int i = 0; i < count; ++i) {
      CQZTMInputMsg input("i" + std::to_string(i));
      input.m_nBlankCount = 1;
      input.m_vecAnswers = {"42"};
      input.m_strText5 = "zh_CN";
      EXPECT_TRUE(start.AppendQuestion(input));
    }
    const std::size_t before = client.MessagesOfType(kQZTMPaper).size();
    EXPECT_TRUE(client.SendMsg(start));
    EXPECT_TRUE(client.WaitForType(kQZTMPaper, before + 1, kWait));
    const auto card = std::static_pointer_cast<CQZTMPaperMsg>(client.MessagesOfType(kQZTMPaper).back());
    m_cardId = card->m_strQuestionId;
    m_echo.clear();
    std::vector<std::string> ids;
    for (const tagQZTMDataPacket& blob : card->m_vecBlobs) {
      m_echo.push_back(GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size()));
      ids.push_back(m_echo.back()->m_strQuestionId);
    }
    return ids;
  }
  void EndCard(CWorkClientSim& client) {
    CQZTMPaperMsg end(client.NextId());
    end.m_nAction = 2;
    end.m_strQuestionId = m_cardId;
    for (const auto& q : m_echo) EXPECT_TRUE(end.AppendQuestion(*q));
    const std::size_t before = client.MessagesOfType(kQZTMPaper).size();
    EXPECT_TRUE(client.SendMsg(end));
    EXPECT_TRUE(client.WaitForType(kQZTMPaper, before + 1, kWait));
  }

  // Made before the loop runs; freed on its thread once it ended.
  std::optional<CServerParts> m_parts{std::in_place, m_loop};
  CServerParts& m_server = *m_parts;
  std::string m_cardId;
  std::vector<std::unique_ptr<CQZTMMsg>> m_echo;
};

namespace {

// The init request of a connection: its uuid's counter, pid, sign.
struct InitSeen {
  std::string uuid;
  int pid = 0;
  std::string sign;
};
std::vector<InitSeen> Inits(const CRecgStub& stub) {
  std::vector<InitSeen> out;
  for (const std::string& text : stub.Texts()) {
    cJSON* root = cJSON_Parse(text.c_str());
    const cJSON* type = cJSON_GetObjectItemCaseSensitive(root, "type");
    if (cJSON_IsString(type) && std::string(type->valuestring) == "init") {
      out.push_back({cJSON_GetObjectItemCaseSensitive(root, "uuid")->valuestring,
                     cJSON_GetObjectItemCaseSensitive(root, "pid")->valueint,
                     cJSON_GetObjectItemCaseSensitive(root, "sign")->valuestring});
    }
    cJSON_Delete(root);
  }
  return out;
}

}  // namespace

// Two boards write and submit in the same moment; each request names a point
// file of its own holding exactly that board's strokes; the recognised texts
// come back to their boards and, confirmed with the check key, reach the
// meeting client.
TEST_F(RecgCardExchangeTest, FillInRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const auto inits = Inits(*m_stub);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].pid, 100001);
  EXPECT_EQ(inits[0].sign, kSign);
  EXPECT_EQ(inits[0].uuid, m_server.recgLink.Client().ClientId() + "1");

  auto b1 = Board("B1");
  auto b2 = Board("B2");
  auto client = MeetingClient({"B1", "B2"});
  const std::vector<std::string> ids = StartFillInCard(*client, 1);
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_TRUE(PollUntil([&] { return TextFrames(*b1).size() >= 2 && TextFrames(*b2).size() >= 2; }));
  m_stub->SetContent([](const tagStubRecgRequest& r) { return "答" + r.id + "\r\n好"; });

  // B1 one stroke of 4 points, B2 two strokes of 3.
  ASSERT_EQ(b1->StreamStroke(4, 0, 1000, 1000, 400, 300), 4);
  ASSERT_EQ(b2->StreamStroke(3, 0, 5000, 5000, 300, 400), 3);
  ASSERT_EQ(b2->StreamStroke(3, 0, 9000, 2000, 500, 0), 3);
  ASSERT_TRUE(PollUntil([&] {
    return m_server.meetings.FindOnlineBoard("B1")->GetStrokeLists().x.size() == 1 &&
           m_server.meetings.FindOnlineBoard("B2")->GetStrokeLists().x.size() == 2;
  }));
  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(b2->SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return RecgRequestCount() == 2; }));

  const auto requests = m_stub->RecgRequests();
  EXPECT_NE(requests[0].inputFile, requests[1].inputFile) << "each board its own file";
  for (const tagStubRecgRequest& r : requests) {
    SCOPED_TRACE(r.id);
    const auto board = m_server.meetings.FindOnlineBoard(r.id);
    ASSERT_NE(board, nullptr);
    const tagStrokeLists strokes = board->GetStrokeLists();
    EXPECT_EQ(r.pointFileText, BuildPointFileJson(strokes.x, strokes.y, strokes.p));
    EXPECT_TRUE(r.pointFileIsArray);
    EXPECT_EQ(fs::path(r.inputFile).parent_path(), m_root / "input");
    EXPECT_EQ(r.task, "TM=" + ids[0]);
    EXPECT_EQ(r.lang, "zh_CN");
    cJSON* points = cJSON_Parse(r.pointFileText.c_str());
    EXPECT_EQ(cJSON_GetArraySize(points), r.id == "B1" ? 1 : 2);
    cJSON_Delete(points);
  }

  for (auto* sim : {b1.get(), b2.get()}) {
    const std::string id = sim == b1.get() ? "B1" : "B2";
    ASSERT_TRUE(PollUntil([&] {
      const auto f = TextFrames(*sim);
      return f.size() >= 2 && f.back() == Shown{1, "【填空题】 按[√]键提交"};
    })) << id;
    const auto f = TextFrames(*sim);
    EXPECT_EQ(f[f.size() - 2], (Shown{0, "答" + id + " 好"})) << "one line";
    EXPECT_FALSE(m_server.meetings.FindOnlineBoard(id)->IsWaiting());
  }

  // B1 confirms: the recognised text is its answer.
  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(client->WaitForType(kQZTMUserAnswerInfosBroad, 1, kWait));
  const auto& list =
      static_cast<const CQZTMUserAnswerInfosBroadMsg&>(*client->MessagesOfType(kQZTMUserAnswerInfosBroad)[0]);
  ASSERT_EQ(list.m_vecAnswers.size(), 1u);
  EXPECT_EQ(list.m_vecAnswers[0].m_strBoardKey, "B1");
  EXPECT_EQ(list.m_vecAnswers[0].m_strQuestionId, ids[0]);
  EXPECT_EQ(AnsiToUtf8(list.m_vecAnswers[0].m_strAnswer2), "答B1 好");
}

// A request that cannot go out (no input folder, then no link) leaves the
// board free to submit again; once it can go out, it does.
TEST_F(RecgCardExchangeTest, UnsentRequestLetsTheBoardSubmitAgain) {
  ASSERT_NO_FATAL_FAILURE(Launch(m_root / "missing"));
  auto b1 = Board("B1");
  auto client = MeetingClient({"B1"});
  StartFillInCard(*client, 1);
  ASSERT_TRUE(PollUntil([&] { return TextFrames(*b1).size() >= 2; }));
  ASSERT_EQ(b1->StreamStroke(4, 0, 1000, 1000, 400, 300), 4);
  const auto board = m_server.meetings.FindOnlineBoard("B1");
  ASSERT_TRUE(PollUntil([&] { return board->IsStrokeReady(); }));

  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(*b1).size() >= 3; }));
  EXPECT_EQ(TextFrames(*b1).back(), (Shown{1, "【填空题】 按[确认]键识别"}));
  EXPECT_FALSE(board->IsWaiting());
  EXPECT_TRUE(board->IsStrokeReady());

  fs::create_directories(m_root / "missing");
  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return RecgRequestCount() == 1; }));
  EXPECT_EQ(fs::path(m_stub->RecgRequests()[0].inputFile).parent_path(), m_root / "missing");
}

// On a card of several questions the result is shown under the question's
// number; the student rejects it and submits again, and the result that
// arrives after the card ended changes nothing.
TEST_F(RecgCardExchangeTest, LateResultAfterTheEndIsDropped) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  auto client = MeetingClient({"B1"});
  const auto ids = StartFillInCard(*client, 2);
  ASSERT_TRUE(PollUntil([&] { return TextFrames(*b1).size() >= 2; }));
  m_stub->SetContent([](const tagStubRecgRequest&) { return "七"; });
  ASSERT_EQ(b1->StreamStroke(4, 0, 1000, 1000, 400, 300), 4);
  ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard("B1")->IsStrokeReady(); }));
  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] {
    const auto f = TextFrames(*b1);
    return f.size() >= 2 && f.back() == Shown{1, "【填空题】 按[√]键提交"};
  }));
  const auto shownFirst = TextFrames(*b1);
  EXPECT_EQ(shownFirst[shownFirst.size() - 2], (Shown{2, "第1/2题\n\n七"}));

  m_stub->SetAnswering(false);
  ASSERT_TRUE(b1->SendKey(8, 0));  // rejects the text, keeps the strokes
  ASSERT_TRUE(b1->SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return RecgRequestCount() == 2; }));
  EndCard(*client);

  const std::string out = m_stub->RecgRequests()[1].outputFile;
  ASSERT_FALSE(out.empty());
  ASSERT_TRUE(m_stub->SendRaw(RecgReply(out, "TM=" + ids[0], "B1")));
  Sentinel(*b1, "B1", "after");
  const auto shown = TextFrames(*b1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), Shown{1, "【填空题】 按[√]键提交"}), 1);
  const std::string pending = OnUi([&] {
    std::optional<tagUserBoardInfo> member = m_server.meetings.CopyMember("B1");
    const tagUserAnswerInfo* a = member ? member->FindAnswer(ids[0]) : nullptr;
    return a != nullptr ? a->m_strPending + "|" + a->m_strAnswer : std::string("none");
  });
  EXPECT_EQ(pending, "|");
}

// Routing by task on the UI thread: what the board shows and what the meeting
// client receives.
TEST_F(RecgExchangeTest, RoutesByTask) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  auto client = MeetingClient({"B1"});
  const std::optional<tagMeetingView> meeting = m_workHub.Snapshot("M1");
  ASSERT_TRUE(meeting);
  ASSERT_EQ(meeting->meetingClients.size(), 1u);
  const std::uint32_t conn = meeting->meetingClients[0];
  const std::string user = "USER=" + std::to_string(conn);
  struct Case {
    std::string task;
    std::string board;
    std::vector<Shown> shown;
  };
  const Case cases[] = {
      {"", "B1", {{0, "第一 第二"}}},
      {"", "B9", {}},  // not online
      {"TASK=2", "B1", {}},
      {"TASK=+1", "B1", {}},
      {"TASK=1x", "B1", {}},
      {"TASK=99999999999", "B1", {}},
      {"USER=0", "B1", {}},
      {"USER=abc", "B1", {}},
      {"USER=", "B1", {}},
      {"TM", "B1", {}},
      {"=5", "B1", {}},
      {"TM=nosuch", "B1", {}},
      {"OTHER=1", "B1", {}},
      {"TASK=1", "B1", {{0, "第一 第二"}, {1, "【设置Wifi】按[确认]键切换"}}},
      {user, "B1", {}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + "@" + c.board);
    const std::size_t before = TextFrames(*b1).size();
    OnUi([&] { m_flow.ApplyRecgResult(c.board, c.task, Utf8ToAnsi("第一\r\n第二")); });
    ASSERT_NO_FATAL_FAILURE(Sentinel(*b1, "B1", "s" + std::to_string(i++)));
    const auto frames = TextFrames(*b1);
    EXPECT_EQ(std::vector<Shown>(frames.begin() + static_cast<long>(before), frames.end() - 1), c.shown);
  }
  ASSERT_TRUE(client->WaitForType(kJWRecgResp, 1, kWait));
  const auto resp = client->MessagesOfType(kJWRecgResp);
  ASSERT_EQ(resp.size(), 1u) << "only the last USER case sends";
  const auto& msg = static_cast<const CJWRecgRespMsg&>(*resp[0]);
  EXPECT_EQ(msg.m_strBoardId, "B1");
  EXPECT_EQ(AnsiToUtf8(msg.m_strText), "第一 第二");
}

// Hostile replies change nothing and the hub keeps serving; each is followed
// by a good reply that must be the next thing the board shows.
TEST_F(RecgExchangeTest, HostileRepliesLeaveTheServerServing) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  const fs::path in = m_root / "input";
  WriteFile(in / "bad.json", "{\"content\": \"unterminated");
  WriteFile(in / "big.json", "{\"content\":\"" + std::string(5 * 1024 * 1024, 'x') + "\"}");
  WriteFile(in / "ok.json", OutputJson("inside"));
  fs::create_directory(in / "folder.d");
  ASSERT_EQ(::mkfifo((in / "fifo.json").c_str(), 0600), 0);

  struct Case {
    std::string what;
    std::string raw;
  };
  const Case cases[] = {
      {"missing file", RecgReply((in / "nofile.json").string(), "", "B1")},
      {"bad JSON", RecgReply((in / "bad.json").string(), "", "B1")},
      {"file over the bound", RecgReply((in / "big.json").string(), "", "B1")},
      {"folder", RecgReply((in / "folder.d").string(), "", "B1")},
      {"fifo", RecgReply((in / "fifo.json").string(), "", "B1")},
      {"relative path", RecgReply("input/ok.json", "", "B1")},
      {"error code", RecgReply((in / "ok.json").string(), "", "B1", 1)},
      {"no error code", RecgReply((in / "ok.json").string(), "", "B1", -1)},
      {"not JSON", FrameRecgText("{{{")},
      {"not an object", FrameRecgText("[1,2]")},
      {"device", RecgReply("/dev/zero", "", "B1")},
      {"huge reply text", "###" + std::string(3 * 1024 * 1024, 'y') + "%%%"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = TextFrames(*b1).size();
    ASSERT_TRUE(m_stub->SendRaw(c.raw));
    ASSERT_NO_FATAL_FAILURE(Sentinel(*b1, "B1", "s" + std::to_string(i++)));
    EXPECT_EQ(TextFrames(*b1).size(), before + 1) << "only the sentinel";
  }
  // A huge recognised text is shown cut to what a frame holds.
  WriteFile(in / "long.json", OutputJson(std::string(100000, 'z')));
  ASSERT_TRUE(m_stub->SendRaw(RecgReply((in / "long.json").string(), "", "B1")));
  Sentinel(*b1, "B1", "end");
  const auto frames = TextFrames(*b1);
  EXPECT_EQ(frames[frames.size() - 2], (Shown{0, std::string(255, 'z')}));
  EXPECT_TRUE(m_link.Client().IsConnected());
}

// The service writes its output where it likes: a file outside the configured
// folders, reached through a link or a path with "..", is read like any other.
TEST_F(RecgExchangeTest, OutputFileAnywhereIsRead) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  const fs::path in = m_root / "input";
  const fs::path elsewhere = m_root / "elsewhere";
  WriteFile(elsewhere / "out.json", OutputJson("outside"));
  fs::create_directory(elsewhere / "sub");
  fs::create_symlink(elsewhere / "out.json", in / "link.json");
  const fs::path paths[] = {elsewhere / "out.json", in / "link.json", elsewhere / "sub" / ".." / "out.json"};
  int i = 0;
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(m_stub->SendRaw(RecgReply(path.string(), "", "B1")));
    ASSERT_NO_FATAL_FAILURE(Sentinel(*b1, "B1", "a" + std::to_string(i++)));
    const auto frames = TextFrames(*b1);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], (Shown{0, "outside"}));
  }
}

// The service drops the link: the reconnect thread brings it back and the new
// connection begins with a new init; after the client stopped, nothing from
// the link reaches the boards.
TEST_F(RecgExchangeTest, ReconnectsWithANewInitAndStopsCleanly) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  m_stub->DropClients();
  ASSERT_TRUE(m_stub->WaitForAccepted(2));
  ASSERT_TRUE(PollUntil([&] { return Inits(*m_stub).size() == 2; }));
  const auto inits = Inits(*m_stub);
  const std::string cid = m_link.Client().ClientId();
  ASSERT_EQ(inits[1].uuid.rfind(cid, 0), 0u);
  EXPECT_GT(std::stoi(inits[1].uuid.substr(cid.size())), std::stoi(inits[0].uuid.substr(cid.size())));
  EXPECT_EQ(inits[1].sign, kSign);
  ASSERT_TRUE(PollUntil([&] { return m_link.Client().IsConnected(); }));
  Sentinel(*b1, "B1", "linked");

  // A reply already queued for the UI thread when the client stops is dropped.
  const std::size_t before = TextFrames(*b1).size();
  WriteFile(m_root / "input" / "late.json", OutputJson("late"));
  OnUi([&] { m_link.StopReconnect(); });  // shut-down order: the thread first
  auto msg = std::make_unique<CPVServerMsg>("x");
  const std::string framed = RecgReply((m_root / "input" / "late.json").string(), "", "B1");
  msg->m_strText = framed.substr(3, framed.size() - 6);
  HubEvent ev;
  ev.code = kEvRemoteText;
  ev.msg = std::make_unique<tagMsgEvent>(1, std::move(msg));
  StopRemoteClientThenPost(std::move(ev));
  const std::size_t inits2 = Inits(*m_stub).size();
  OnUi([] {});  // the posted reply has run
  EXPECT_FALSE(m_link.Client().IsConnected());
  EXPECT_EQ(TextFrames(*b1).size(), before);
  EXPECT_EQ(Inits(*m_stub).size(), inits2);
}

// The batch path that nothing starts: a request from the board's points goes
// out, results route to the board, a final state frees it.
TEST_F(RecgExchangeTest, BatchPath) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto b1 = Board("B1");
  const auto board = OnlineBoard("B1");
  OnUi([&] { board->StartRecording(); });
  ASSERT_EQ(b1->StreamStroke(3, 0, 1000, 1000, 400, 300), 3);
  ASSERT_TRUE(PollUntil([&] { return board->IsStrokeReady(); }));
  board->MarkSubmitted();
  const std::size_t texts = m_stub->Texts().size();
  ASSERT_TRUE(OnUi([&] { return m_flow.BuildBatchRecgRequest(board, 2, "ext"); }));
  ASSERT_TRUE(m_stub->WaitForTexts(texts + 1));
  cJSON* req = cJSON_Parse(m_stub->Texts().back().c_str());
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(req, "type")->valueint, 103);
  const std::string uuid = cJSON_GetObjectItemCaseSensitive(req, "uuid")->valuestring;
  const cJSON* items = cJSON_GetObjectItemCaseSensitive(req, "inputs");
  ASSERT_EQ(cJSON_GetArraySize(items), 1);
  const cJSON* strokes = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(items, 0), "strokes");
  ASSERT_EQ(cJSON_GetArraySize(strokes), 1);
  // Down and up twice each, the move once.
  EXPECT_EQ(std::string(cJSON_GetArrayItem(strokes, 0)->valuestring).substr(0, 2), "5|");
  cJSON_Delete(req);

  OnUi([&] {
    m_flow.UpdateBatchRecgState(0, uuid, 0);
    m_flow.ApplyBatchRecgResults(0, {uuid, {0, 1, -1}, {"B1", "B1", "B1"}, {"", "", ""}, {"batch", "no item", "neg"}});
  });
  Sentinel(*b1, "B1", "after-batch");
  const auto frames = TextFrames(*b1);
  EXPECT_EQ(frames[frames.size() - 2], (Shown{0, "batch"}));
  EXPECT_EQ(frames.size(), 2u);
  const std::string state = OnUi([&] {
    const auto* r = m_flow.FindBatchRecgRequest(uuid);
    return r == nullptr ? std::string("gone")
                        : std::to_string(r->m_nState) + "/" + std::to_string(r->m_nResultCount) + "/" +
                              r->m_vecItems[0]->m_strResult;
  });
  EXPECT_EQ(state, "1/1/batch");
  OnUi([&] { m_flow.UpdateBatchRecgState(0, uuid, 1); });
  EXPECT_EQ(OnUi([&] { return m_flow.FindBatchRecgRequest(uuid) == nullptr; }), true);
}
