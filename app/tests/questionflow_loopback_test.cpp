// An answer card end to end over loopback: a simulated meeting client runs a
// card with a single-choice and a fill-in question on two simulated boards that
// answer with their keys; the server's components, without a hub, run their
// loop on a thread of their own with the board server, work server and send
// thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/tests/boardscreen.h"
#include "app/tests/serverloopback.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/log.h"
#include "common/msgcodec.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "common/qztmmsg.h"
#include "tools/boardsim.h"
#include "tools/worksim.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 20s;

using qztest::PollUntil;
using boardscreen::Shown;
using boardscreen::TextFrames;

// One answer-list record as the meeting client reads it.
struct Record {
  std::string board;
  std::string question;
  std::string answer;
  int result = 0;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << r.board << "/" << r.question << "/" << r.answer << "/" << r.result;
}

std::vector<std::vector<Record>> AnswerLists(const CWorkClientSim& client) {
  std::vector<std::vector<Record>> out;
  for (const auto& msg : client.MessagesOfType(kQZTMUserAnswerInfosBroad)) {
    const auto& list = static_cast<const CQZTMUserAnswerInfosBroadMsg&>(*msg);
    std::vector<Record> records;
    for (const CQZTMUserAnswerInfoMsg& item : list.m_vecAnswers) {
      records.push_back({item.m_strBoardKey, item.m_strQuestionId, item.m_strAnswer2, item.m_nResult});
    }
    out.push_back(std::move(records));
  }
  return out;
}

class QuestionLoopback : public ServerLoopback {
 protected:
  // Two boards online and a meeting client that opened M1 with both as members.
  void Classroom() {
    ASSERT_NO_FATAL_FAILURE(Launch(true));
    const std::uint16_t boardPort = m_server.wfServer.GetListenPort();
    for (auto [sim, id] : {std::pair<CBoardSimulator*, const char*>{&m_b1, "B1"}, {&m_b2, "B2"}}) {
      ASSERT_TRUE(sim->Connect("127.0.0.1", boardPort));
      ASSERT_TRUE(sim->Identify(id, 3));
      ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard(id) != nullptr; }));
    }
    ASSERT_TRUE(m_client.Connect("127.0.0.1", m_server.workServer.GetListenPort()));
    ASSERT_FALSE(m_client.InitClient(3).empty());
    ASSERT_TRUE(m_client.WaitForType(kJWInitClientReply, 1, kWait));
    ASSERT_FALSE(m_client.InitMeeting("M1", "lesson", 1,
                                      {tagUserBoardInfo("M1", "u1", "B1"), tagUserBoardInfo("M1", "u2", "B2")})
                     .empty());
    ASSERT_TRUE(m_client.WaitForType(kJWInitMeetingReply, 1, kWait));
  }
  // Board W1 online, a member of meeting M9, picks the preset its recognised Wi-Fi
  // name (UTF-8) names with the mode key: handed to the mode keys on the UI
  // thread, or pressed on the board, whose key the event routes take there by
  // the member's input mode.
  void PickPreset(CBoardSimulator& board, const char* name, bool pressOnBoard = false) {
    ASSERT_TRUE(board.Connect("127.0.0.1", m_server.wfServer.GetListenPort()));
    ASSERT_TRUE(board.Identify("W1", 3));
    ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard("W1") != nullptr; }));
    OnUi([&] {
      EXPECT_TRUE(m_server.meetings.AddMeeting("M9", "wifi", 0, 0));
      m_server.meetings.EnterMembers("M9", 1, {tagUserBoardInfo("M9", "u", "W1")});
      m_server.modeKeys.ShowRecognizedWifiName(m_server.meetings.FindOnlineBoard("W1"), "W1", 1, Utf8ToAnsi(name));
      if (!pressOnBoard) m_server.modeKeys.HandleModeKey("W1", 7);
      return 0;
    });
    if (pressOnBoard) {
      ASSERT_TRUE(board.SendKey(7, 0));
    }
  }
  // Sends a card message and waits for the n-th card the server sends back.
  std::shared_ptr<CQZTMPaperMsg> SendCard(int action, const std::string& cardId,
                                          const std::vector<std::unique_ptr<CQZTMMsg>>& questions, std::size_t n) {
    CQZTMPaperMsg card(m_client.NextId());
    card.m_nAction = action;
    card.m_strQuestionId = cardId;
    card.m_strTitle = "quiz";
    for (const auto& q : questions) card.AppendQuestion(*q);
    if (!m_client.SendMsg(card) || !m_client.WaitForType(kQZTMPaper, n, kWait)) return nullptr;
    return std::static_pointer_cast<CQZTMPaperMsg>(m_client.MessagesOfType(kQZTMPaper)[n - 1]);
  }
  // The questions of a card the server sent, as a client echoes them.
  static std::vector<std::unique_ptr<CQZTMMsg>> Echo(const CQZTMPaperMsg& card) {
    std::vector<std::unique_ptr<CQZTMMsg>> out;
    for (const tagQZTMDataPacket& blob : card.m_vecBlobs) {
      out.push_back(GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size()));
    }
    return out;
  }
  std::string RunningCardId() {
    return OnUi([&] {
      std::string id;
      m_server.meetings.ReadMeeting("M1", [&](const CMeetingInfo& meeting) {
        if (const CTMBasicInfo* card = meeting.GetCurrentQuestion()) id = card->m_strId;
      });
      return id;
    });
  }

  CBoardSimulator m_b1, m_b2;
  CWorkClientSim m_client;
};

template <class... Q>
std::vector<std::unique_ptr<CQZTMMsg>> Questions(Q... q) {
  std::vector<std::unique_ptr<CQZTMMsg>> out;
  (out.push_back(std::make_unique<Q>(std::move(q))), ...);
  return out;
}

CQZTMYesNoMsg YesNo(int answer) {
  CQZTMYesNoMsg m("y");
  m.m_nAnswer = answer;
  return m;
}

TEST_F(QuestionLoopback, CardWithTwoBoardsAndAMeetingClient) {
  ASSERT_NO_FATAL_FAILURE(Launch(true));
  CBoardSimulator b1, b2;
  const std::uint16_t boardPort = m_server.wfServer.GetListenPort();
  ASSERT_TRUE(b1.Connect("127.0.0.1", boardPort));
  ASSERT_TRUE(b2.Connect("127.0.0.1", boardPort));
  ASSERT_TRUE(b1.Identify("B1", 3));
  ASSERT_TRUE(b2.Identify("B2", 3));
  ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard("B1") && m_server.meetings.FindOnlineBoard("B2"); }));

  CWorkClientSim client;
  ASSERT_TRUE(client.Connect("127.0.0.1", m_server.workServer.GetListenPort()));
  ASSERT_FALSE(client.InitClient(3).empty());
  ASSERT_TRUE(client.WaitForType(kJWInitClientReply, 1, kWait));
  ASSERT_FALSE(client.InitMeeting("M1", "lesson", 1,
                                  {tagUserBoardInfo("M1", "u1", "B1"), tagUserBoardInfo("M1", "u2", "B2")})
                   .empty());
  ASSERT_TRUE(client.WaitForType(kJWInitMeetingReply, 1, kWait));

  // The card: a single-choice question and a fill-in question with recognition.
  CQZTMPaperMsg start(client.NextId());
  start.m_nAction = 0;
  start.m_strTitle = "quiz";
  CQZTMRadioMsg radio("r");
  radio.m_vecOptions = {"A", "B", "C", "D"};
  radio.m_nAnswer = 1;
  CQZTMInputMsg input("i");
  input.m_nBlankCount = 1;
  input.m_vecAnswers = {"42"};
  input.m_strText5 = "zh_CN";
  ASSERT_TRUE(start.AppendQuestion(radio));
  ASSERT_TRUE(start.AppendQuestion(input));
  ASSERT_TRUE(client.SendMsg(start));

  ASSERT_TRUE(client.WaitForType(kQZTMPaper, 1, kWait));
  const auto card = std::static_pointer_cast<CQZTMPaperMsg>(client.MessagesOfType(kQZTMPaper)[0]);
  EXPECT_EQ(card->m_nStatus, 1);
  ASSERT_EQ(card->m_vecBlobs.size(), 2u);
  std::vector<std::string> ids;
  std::vector<std::unique_ptr<CQZTMMsg>> echoed;
  for (const tagQZTMDataPacket& blob : card->m_vecBlobs) {
    echoed.push_back(GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size()));
    ASSERT_NE(echoed.back(), nullptr);
    ids.push_back(echoed.back()->m_strQuestionId);
  }
  const std::string q1 = ids[0], q2 = ids[1];
  EXPECT_NE(q1, "r");

  const std::vector<Shown> prompt = {{2, "第1/2题\n\n  A  B  C  D  "}, {1, "【单选题】 按[A]-[F]键"}};
  ASSERT_TRUE(b1.WaitForFrames(1, kWait));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= 2 && TextFrames(b2).size() >= 2; }));

  auto lists = [&] { return AnswerLists(client); };
  auto waitLists = [&](std::size_t n) { return client.WaitForType(kQZTMUserAnswerInfosBroad, n, kWait); };

  // B1 chooses C and submits.
  ASSERT_TRUE(b1.SendKey(3, 0));
  ASSERT_TRUE(b1.SendKey(7, 0));
  ASSERT_TRUE(waitLists(1));
  EXPECT_EQ(lists()[0], (std::vector<Record>{{"B1", q1, "C", -1}}));
  // B2 answers A, retracts, answers B.
  for (int key : {1, 7}) ASSERT_TRUE(b2.SendKey(key, 0));
  ASSERT_TRUE(waitLists(2));
  ASSERT_TRUE(b2.SendKey(8, 0));
  ASSERT_TRUE(waitLists(3));
  for (int key : {2, 7}) ASSERT_TRUE(b2.SendKey(key, 0));
  ASSERT_TRUE(waitLists(4));
  EXPECT_EQ(lists()[1], (std::vector<Record>{{"B2", q1, "A", -1}}));
  EXPECT_EQ(lists()[2], (std::vector<Record>{{"B2", q1, "", -1}}));
  EXPECT_EQ(lists()[3], (std::vector<Record>{{"B2", q1, "B", -1}}));

  // B1 pages to the fill-in question, which starts recording its strokes,
  // writes a stroke and confirms. The recognition link is not open, so the
  // request is not sent: the board does not wait and asks for the key again.
  // The cross keeps the strokes; confirming again is refused the same way, and
  // no answer list goes out.
  ASSERT_TRUE(b1.SendKey(6, 0));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= 7; }));
  ASSERT_EQ(b1.StreamStroke(20, 0, 1000, 1000, 40, 10), 20);
  ASSERT_TRUE(b1.SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= 8; }));
  auto board1 = m_server.meetings.FindOnlineBoard("B1");
  EXPECT_FALSE(board1->IsWaiting());
  ASSERT_TRUE(b1.SendKey(8, 0));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= 10; }));
  EXPECT_FALSE(board1->IsWaiting());
  EXPECT_TRUE(board1->IsRecording());
  ASSERT_TRUE(b1.SendKey(7, 0));
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= 11; }));
  EXPECT_EQ(AnswerLists(client).size(), 4u);

  // The end: the client echoes the card with the server's ids.
  CQZTMPaperMsg end(client.NextId());
  end.m_nAction = 2;
  end.m_strQuestionId = card->m_strQuestionId;
  for (const auto& q : echoed) ASSERT_TRUE(end.AppendQuestion(*q));
  ASSERT_TRUE(client.SendMsg(end));
  ASSERT_TRUE(client.WaitForType(kQZTMPaper, 2, kWait));
  ASSERT_TRUE(waitLists(5));
  EXPECT_EQ(lists()[4], (std::vector<Record>{{"B1", q1, "C", 1}, {"B1", q2, "", 2}, {"B2", q1, "B", 0}}));
  // The full list comes before the ended card.
  const auto all = client.Messages();
  int listPos = -1, cardPos = -1;
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    if (all[static_cast<std::size_t>(i)]->m_nType == kQZTMUserAnswerInfosBroad) listPos = i;
    if (all[static_cast<std::size_t>(i)]->m_nType == kQZTMPaper) cardPos = i;
  }
  EXPECT_LT(listPos, cardPos);
  EXPECT_EQ(std::static_pointer_cast<CQZTMPaperMsg>(client.MessagesOfType(kQZTMPaper)[1])->m_nStatus, 3);

  const std::vector<Shown> b1Expected = {
      prompt[0],
      prompt[1],
      {1, "【单选题】 按[√]键提交"},
      {2, "第1/2题\n\n  A  B  C  D  "},
      {1, "【单选题】 已提交"},
      {2, "第2/2题\n\n   请手写输入内容"},
      {1, "【填空题】 按[确认]键识别"},
      {1, "【填空题】 按[确认]键识别"},  // not sent: no recognition link
      {1, "【填空题】 按[确认]键识别"},
      {2, "第2/2题\n\n   请手写输入内容"},
      {1, "【填空题】 按[确认]键识别"},
      {2, "\n答案[×]:\n"},  // nothing answered: no right answer is shown
      {1, "【填空题】 已结束"},
  };
  const std::vector<Shown> b2Expected = {
      prompt[0],
      prompt[1],
      {1, "【单选题】 按[√]键提交"},
      {2, "第1/2题\n\n  A  B  C  D  "},
      {1, "【单选题】 已提交"},
      {1, "【单选题】 按[A]-[F]键"},
      {2, "第1/2题\n\n  A  B  C  D  "},
      {1, "【单选题】 按[√]键提交"},
      {2, "第1/2题\n\n  A  B  C  D  "},
      {1, "【单选题】 已提交"},
  };
  ASSERT_TRUE(PollUntil([&] { return TextFrames(b1).size() >= b1Expected.size(); }));
  EXPECT_EQ(TextFrames(b1), b1Expected);
  EXPECT_EQ(TextFrames(b2), b2Expected);
}

// The second classroom preset goes to the board directly, the start mode a
// second later, after the board was cleared.
// A second meeting client joins the meeting and leaves again, over and over (the
// work server copies the members for its replies and changes their links on its
// socket threads), while a board's keys record, submit and retract answers on the
// UI thread: every reply lists both members whole, and the first meeting
// client gets every answer list, in order.
TEST_F(QuestionLoopback, MembersStayWholeWhileClientsJoinAndBoardsAnswer) {
  constexpr int kRounds = 12;
  constexpr int kMinJoins = 8;
  ASSERT_NO_FATAL_FAILURE(Classroom());
  CQZTMRadioMsg radio("r");
  radio.m_vecOptions = {"A", "B", "C", "D"};
  radio.m_nAnswer = 1;
  const auto card = SendCard(0, "", Questions(radio), 1);
  ASSERT_TRUE(card);
  const std::vector<std::unique_ptr<CQZTMMsg>> echoed = Echo(*card);
  ASSERT_EQ(echoed.size(), 1u);
  const std::string q = echoed[0]->m_strQuestionId;
  const std::map<std::string, std::string> numbers = OnUi([&] {
    return std::map<std::string, std::string>{{"B1", m_server.meetings.FindOnlineBoard("B1")->m_strNumber},
                                              {"B2", m_server.meetings.FindOnlineBoard("B2")->m_strNumber}};
  });

  std::atomic<bool> answered{false};
  int joins = 0;
  std::thread joiner([&] {
    for (; !answered.load() || joins < kMinJoins; ++joins) {
      CWorkClientSim other;
      if (!other.Connect("127.0.0.1", m_server.workServer.GetListenPort()) || other.InitClient(3).empty() ||
          !other.WaitForType(kJWInitClientReply, 1, kWait) ||
          other.InitMeeting("M1", "lesson", 2, {tagUserBoardInfo("M1", "u1", "B1"), tagUserBoardInfo("M1", "u2", "B2")})
              .empty() ||
          !other.WaitForType(kJWInitMeetingReply, 1, kWait)) {
        ADD_FAILURE() << "join " << joins << " got no reply";
        return;
      }
      const auto& reply = static_cast<const CJWInitMeetingReplyMsg&>(*other.MessagesOfType(kJWInitMeetingReply)[0]);
      EXPECT_EQ(reply.m_byResult, 4) << "join " << joins;
      std::map<std::string, std::string> links, users;
      for (const tagUserBoardInfo& member : reply.m_vecMembers) {
        EXPECT_EQ(member.m_strMeetingId, "M1");
        links[member.m_strBoardKey] = member.m_strLinkText;
        users[member.m_strBoardKey] = member.m_strUserId;
      }
      EXPECT_EQ(links, numbers) << "join " << joins;
      EXPECT_EQ(users, (std::map<std::string, std::string>{{"B1", "u1"}, {"B2", "u2"}})) << "join " << joins;
      other.Close();
    }
  });

  auto lists = [&] { return AnswerLists(m_client); };
  for (int round = 0; round < kRounds; ++round) {
    const auto n = static_cast<std::size_t>(2 * round);
    for (int key : {3, 7}) ASSERT_TRUE(m_b1.SendKey(key, 0));
    ASSERT_TRUE(m_client.WaitForType(kQZTMUserAnswerInfosBroad, n + 1, kWait));
    ASSERT_TRUE(m_b1.SendKey(8, 0));
    ASSERT_TRUE(m_client.WaitForType(kQZTMUserAnswerInfosBroad, n + 2, kWait));
  }
  answered = true;
  joiner.join();
  EXPECT_GE(joins, kMinJoins);

  std::vector<std::vector<Record>> expected;
  for (int round = 0; round < kRounds; ++round) {
    expected.push_back({{"B1", q, "C", -1}});
    expected.push_back({{"B1", q, "", -1}});
  }
  EXPECT_EQ(lists(), expected);
  const std::string stored = OnUi([&] {
    std::optional<tagUserBoardInfo> member = m_server.meetings.CopyMember("B1");
    const tagUserAnswerInfo* answer = member ? member->FindAnswer(q) : nullptr;
    return answer != nullptr ? answer->m_strPending + "|" + answer->m_strAnswer + "|" + member->m_strLastAnswer
                             : std::string("none");
  });
  EXPECT_EQ(stored, "||");
}

// The confirm key handed to the mode keys, and pressed on the board: a member
// in the Wi-Fi dialogue (input mode 2) has its key routed to the mode keys, not
// to the answer cards.
class PresetLoopback : public QuestionLoopback, public ::testing::WithParamInterface<bool> {};

TEST_P(PresetLoopback, RecognisedPresetNameSendsTheNetworkFrameThenTheStartMode) {
  // A name of this process's own: the two cases run side by side under ctest.
  const std::filesystem::path ini =
      std::filesystem::temp_directory_path() / ("quest_wifi_preset_" + std::to_string(::getpid()) + ".ini");
  {
    std::ofstream out(ini);
    out << "[ClassPreset2]\nSSID=room2\nPassword=pw\nServerIP=10.1.2.3\nServerPort=9000\n";
  }
  m_server.config.SetIniPath(ini.wstring());
  m_server.config.ReadConfig();
  std::filesystem::remove(ini);
  ASSERT_NO_FATAL_FAILURE(Launch(false));

  CBoardSimulator board;
  ASSERT_NO_FATAL_FAILURE(PickPreset(board, "教室2", GetParam()));

  auto commands = [&] {
    std::vector<std::string> out;
    for (const auto& f : board.Received()) {
      if (f.size() > 2 && (f[2] == 0x30 || f[2] == 0x54)) out.push_back(BytesToHexUpper(f.data(), f.size()));
    }
    return out;
  };
  const std::string network = "FEFE30001100000601" "0A010203" "2328" "0502" "726F6F6D32" "7077";
  EXPECT_TRUE(PollUntil([&] { return commands().size() >= 2; }));
  EXPECT_EQ(commands(), (std::vector<std::string>{network, "FEFE540001000002"}));
  EXPECT_TRUE(PollUntil([&] { return TextFrames(board).size() >= 4; }));
  EXPECT_EQ(TextFrames(board), (std::vector<Shown>{{0, "教室2"}, {1, "【设置Wifi】按[确认]键切换"}, {0, ""}, {1, ""}}));
}

INSTANTIATE_TEST_SUITE_P(ConfirmKey, PresetLoopback, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("PressedOnTheBoard") : std::string("HandedToTheModeKeys");
                         });

// The data log on while a recognised preset name sends the board its network
// frame: the board gets the frame as it is, the log shows every byte of it in
// hex except the Wi-Fi password's.
class DataLogLoopback : public QuestionLoopback {
 protected:
  void TearDown() override {
    QuestionLoopback::TearDown();
    ShutdownLog();  // every thread that logs has stopped
    std::filesystem::remove_all(m_dir);
  }
  std::string Log() const {
    std::ifstream in(m_dir / "main.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::filesystem::path m_dir =
      std::filesystem::temp_directory_path() / ("qz_datalog_" + std::to_string(::getpid()));
};

TEST_F(DataLogLoopback, NetworkFrameIsLoggedWithoutItsPassword) {
  std::filesystem::create_directories(m_dir);
  const std::filesystem::path ini = m_dir / "default.ini";
  std::ofstream(ini) << "[ClassPreset1]\nSSID=room1\nPassword=Zq9!x7\nServerIP=10.1.2.3\nServerPort=9000\n";
  m_server.config.SetIniPath(ini.wstring());
  m_server.config.ReadConfig();
  InitLog((m_dir / "main.log").string(), false, false, 10000, "%m%n");
  m_server.switches.SetDataLog(true);
  ASSERT_NO_FATAL_FAILURE(Launch(false));

  CBoardSimulator board;
  ASSERT_NO_FATAL_FAILURE(PickPreset(board, "教室1"));

  // Sequence 06, 01, 10.1.2.3, port 9000, SSID "room1" (5), password "Zq9!x7" (6).
  const std::string head = "fefe30001500000601" "0a010203" "2328" "0506" "726f6f6d31";
  const std::string password = "5a7139217837";
  auto network = [&] {
    for (const auto& f : board.Received()) {
      if (f.size() > 2 && f[2] == 0x30) return BytesToHex(f.data(), f.size());
    }
    return std::string();
  };
  ASSERT_TRUE(PollUntil([&] { return !network().empty(); }));
  EXPECT_EQ(network(), head + password) << "the frame sent is the whole frame";
  ASSERT_TRUE(PollUntil([&] { return Log().find(" " + head) != std::string::npos; })) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find(" " + head + std::string(password.size(), '*') + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
  EXPECT_NE(log.find("WFServer Sender:"), std::string::npos) << "other sends are logged as before";
}

// The two texts of a handwriting, dictation or composition question.
std::pair<std::string, std::string> TextsOf(const CQZTMMsg& q) {
  if (auto* w = dynamic_cast<const CQZTMWriteMsg*>(&q)) return {w->m_strFirst, w->m_strSecond};
  if (auto* m = dynamic_cast<const CQZTMMemoryMsg*>(&q)) return {m->m_strFirst, m->m_strSecond};
  if (auto* c = dynamic_cast<const CQZTMCompMsg*>(&q)) return {c->m_strFirst, c->m_strSecond};
  return {"not a text question", ""};
}

template <class M>
std::unique_ptr<CQZTMMsg> TextQuestion(std::string first, std::string second) {
  auto m = std::make_unique<M>("t");
  m->m_strFirst = std::move(first);
  m->m_strSecond = std::move(second);
  return m;
}

// A meeting client's text questions come back in the slots it sent them in:
// the started card echoes both texts where they were, and an end correcting the
// first text returns the ended card with the correction there and the second
// text as it was.
TEST_F(QuestionLoopback, TextQuestionsComeBackInTheSlotsTheyWereSentIn) {
  ASSERT_NO_FATAL_FAILURE(Classroom());
  struct Case {
    const char* what;
    std::unique_ptr<CQZTMMsg> (*make)(std::string first, std::string second);
  };
  const Case cases[] = {
      {"handwriting", &TextQuestion<CQZTMWriteMsg>},
      {"dictation", &TextQuestion<CQZTMMemoryMsg>},
      {"composition", &TextQuestion<CQZTMCompMsg>},
  };
  std::vector<std::unique_ptr<CQZTMMsg>> sent;
  for (const Case& c : cases) sent.push_back(c.make(std::string(c.what) + " title", std::string(c.what) + " text"));
  const auto started = SendCard(0, "", sent, 1);
  ASSERT_NE(started, nullptr);
  auto echoed = Echo(*started);
  ASSERT_EQ(echoed.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(TextsOf(*echoed[i]), TextsOf(*sent[i])) << "the started card";
    // The teacher corrects the first text in the slot it came in.
    auto corrected = cases[i].make(std::string(cases[i].what) + " corrected", TextsOf(*echoed[i]).second);
    corrected->m_strQuestionId = echoed[i]->m_strQuestionId;
    echoed[i] = std::move(corrected);
  }
  const auto ended = SendCard(2, started->m_strQuestionId, echoed, 2);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->m_nStatus, 3);
  const auto back = Echo(*ended);
  ASSERT_EQ(back.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(TextsOf(*back[i]),
              std::make_pair(std::string(cases[i].what) + " corrected", std::string(cases[i].what) + " text"));
  }
}

// A resent end corrects a closed card's key, and an end of an older card closes
// that card, while a newer card runs: the meeting client gets each one's judged
// answers and its ended card; the running card and the boards are left alone.
TEST_F(QuestionLoopback, EndsOfClosedAndOlderCardsAreJudgedAndReported) {
  ASSERT_NO_FATAL_FAILURE(Classroom());
  const auto first = SendCard(0, "", Questions(YesNo(0)), 1);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PollUntil([&] { return TextFrames(m_b1).size() >= 2; }));
  for (int key : {7, 7}) ASSERT_TRUE(m_b1.SendKey(key, 0));  // T
  ASSERT_TRUE(m_client.WaitForType(kQZTMUserAnswerInfosBroad, 1, kWait));
  const std::string q1 = Echo(*first)[0]->m_strQuestionId;
  ASSERT_NE(SendCard(2, first->m_strQuestionId, Echo(*first), 2), nullptr);
  ASSERT_EQ(AnswerLists(m_client).size(), 2u);
  EXPECT_EQ(AnswerLists(m_client)[1], (std::vector<Record>{{"B1", q1, "T", 0}, {"B2", q1, "", 2}}));

  CQZTMRadioMsg radio("r");
  radio.m_vecOptions = {"A", "B"};
  radio.m_nAnswer = 0;
  const auto second = SendCard(0, "", Questions(std::move(radio)), 3);
  ASSERT_NE(second, nullptr);
  // The first card's prompt, choice, submission and result, then this prompt.
  constexpr std::size_t b1Frames = 9;
  ASSERT_TRUE(PollUntil([&] { return TextFrames(m_b1).size() >= b1Frames; }));

  // The teacher corrects the first card's key: "no" was right.
  auto corrected = Echo(*first);
  static_cast<CQZTMYesNoMsg&>(*corrected[0]).m_nAnswer = 1;
  const auto reEnded = SendCard(2, first->m_strQuestionId, corrected, 4);
  ASSERT_NE(reEnded, nullptr);
  EXPECT_EQ(reEnded->m_strQuestionId, first->m_strQuestionId);
  EXPECT_EQ(reEnded->m_nStatus, 3);
  ASSERT_EQ(AnswerLists(m_client).size(), 3u);
  EXPECT_EQ(AnswerLists(m_client)[2], (std::vector<Record>{{"B1", q1, "T", 1}, {"B2", q1, "", 2}}));
  EXPECT_EQ(RunningCardId(), second->m_strQuestionId);

  // A third card starts while the second runs; the second's end closes it only.
  const auto third = SendCard(0, "", Questions(YesNo(1)), 5);
  ASSERT_NE(third, nullptr);
  const auto secondEnded = SendCard(2, second->m_strQuestionId, Echo(*second), 6);
  ASSERT_NE(secondEnded, nullptr);
  EXPECT_EQ(secondEnded->m_strQuestionId, second->m_strQuestionId);
  EXPECT_EQ(secondEnded->m_nStatus, 3);
  const std::string q2 = Echo(*second)[0]->m_strQuestionId;
  ASSERT_EQ(AnswerLists(m_client).size(), 4u);
  EXPECT_EQ(AnswerLists(m_client)[3], (std::vector<Record>{{"B1", q2, "", 2}, {"B2", q2, "", 2}}));
  EXPECT_EQ(RunningCardId(), third->m_strQuestionId);
  // B1 still answers the third card.
  for (int key : {8, 7}) ASSERT_TRUE(m_b1.SendKey(key, 0));  // F
  ASSERT_TRUE(m_client.WaitForType(kQZTMUserAnswerInfosBroad, 5, kWait));
  EXPECT_EQ(AnswerLists(m_client)[4], (std::vector<Record>{{"B1", Echo(*third)[0]->m_strQuestionId, "F", -1}}));
  // Since the second card's prompt the board got only the third card's prompt
  // (the first card's again) and the frames of B1's choice and submission.
  ASSERT_TRUE(PollUntil([&] { return TextFrames(m_b1).size() >= b1Frames + 5; }));
  const auto frames = TextFrames(m_b1);
  EXPECT_EQ(frames.size(), b1Frames + 5);
  EXPECT_EQ(frames[b1Frames], frames[0]);
  EXPECT_EQ(frames[b1Frames + 1], frames[1]);
}

// A fill-in question without recognition can only be submitted empty: the
// submission still reaches the meeting client as a one-record answer list.
TEST_F(QuestionLoopback, EmptySubmissionReachesTheMeetingClient) {
  ASSERT_NO_FATAL_FAILURE(Classroom());
  CQZTMInputMsg input("i");
  input.m_nBlankCount = 1;
  input.m_vecAnswers = {"42"};
  const auto card = SendCard(0, "", Questions(std::move(input)), 1);
  ASSERT_NE(card, nullptr);
  const std::string q = Echo(*card)[0]->m_strQuestionId;
  ASSERT_TRUE(PollUntil([&] { return TextFrames(m_b1).size() >= 2; }));
  ASSERT_TRUE(m_b1.SendKey(7, 0));
  ASSERT_TRUE(m_client.WaitForType(kQZTMUserAnswerInfosBroad, 1, kWait));
  EXPECT_EQ(AnswerLists(m_client)[0], (std::vector<Record>{{"B1", q, "", -1}}));
}

}  // namespace
