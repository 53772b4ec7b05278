// The test question dialog's decisions against a scripted hub: the cards it
// packs, the refusals, and the answer grid.
#include "dialogs/classtestlogic.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "dialogs/messagebox.h"
#include "net/qzboardinfo.h"
#include "tools/manualexecutor.h"

namespace {

// One question of a sent card, decoded from its blob.
struct SentQuestion {
  std::string msgId;
  int type = 0;
  std::string questionId;
  int action = -1;
  std::vector<int> answers;  // yes/no or single answer, check marks
  std::vector<std::string> texts;  // fill-in answers
  std::string text5, text6;
};

struct SentCard {
  std::string msgId;
  std::string cardId;
  int action = -1;
  std::vector<SentQuestion> questions;
};

class ScriptedHost final : public IClassTestHost {
 public:
  bool HasCurrentMeeting() override { return meeting; }
  std::optional<tagClassTestCard> CurrentCard() override { return meeting ? current : std::nullopt; }
  std::optional<tagClassTestCard> FindCard(const std::string& id) override {
    auto it = cards.find(id);
    if (!meeting || it == cards.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> MainQuestionIds() override { return mainIds; }
  std::vector<tagClassTestBoard> Boards() override { return boards; }
  std::optional<tagClassTestAnswer> FindAnswer(const std::string& boardId, const std::string& questionId) override {
    auto it = answers.find(boardId + "/" + questionId);
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
  std::optional<tagClassTestAnswer> CurrentAnswer(const std::string& boardId) override {
    auto it = currentAnswers.find(boardId);
    if (it == currentAnswers.end()) return std::nullopt;
    return it->second;
  }
  void SendCard(CQZTMPaperMsg& card) override {
    SentCard sent{card.m_strMsgId, card.m_strQuestionId, card.m_nAction, {}};
    for (const tagQZTMDataPacket& blob : card.m_vecBlobs) {
      auto msg = GenQZTMMsg(blob.m_nType, blob.m_vecData.data(), blob.m_vecData.size());
      ASSERT_NE(msg, nullptr);
      SentQuestion q{msg->m_strMsgId, msg->m_nType, msg->m_strQuestionId, msg->m_nAction, {}, {}, msg->m_strText5,
                     msg->m_strText6};
      if (auto* yn = dynamic_cast<CQZTMYesNoMsg*>(msg.get())) q.answers = {yn->m_nAnswer};
      if (auto* r = dynamic_cast<CQZTMRadioMsg*>(msg.get())) q.answers = {r->m_nAnswer};
      if (auto* c = dynamic_cast<CQZTMCheckMsg*>(msg.get())) q.answers.assign(c->m_vecAnswers.begin(), c->m_vecAnswers.end());
      if (auto* in = dynamic_cast<CQZTMInputMsg*>(msg.get())) q.texts = in->m_vecAnswers;
      sent.questions.push_back(std::move(q));
    }
    sentCards.push_back(std::move(sent));
  }
  std::string RecgLanguage() override { return "zh_CN"; }
  std::string RecgParam() override { return "chinese"; }

  bool meeting = true;
  std::optional<tagClassTestCard> current;
  std::map<std::string, tagClassTestCard> cards;
  std::vector<std::string> mainIds;
  std::vector<tagClassTestBoard> boards;
  std::map<std::string, tagClassTestAnswer> answers;
  std::map<std::string, tagClassTestAnswer> currentAnswers;
  std::vector<SentCard> sentCards;
};

class ClassTestLogic : public ::testing::Test {
 protected:
  ClassTestLogic() { logic.InitWithPrefix("ABC123"); }
  ScriptedHost host;
  CRecordingMessageBox box;
  CManualExecutor ui;  // the test's thread is the UI thread
  CClassTestLogic logic{host, box, ui};
};

TEST_F(ClassTestLogic, StartingPacksOneCardOfTheChosenKindWithIdsInBuildOrder) {
  struct Case {
    int kind;
    std::vector<int> types;
  };
  const Case cases[] = {
      {0, {kQZTMYesNo}},
      {1, {kQZTMRadio}},
      {2, {kQZTMCheck}},
      {3, {kQZTMInput}},
      {8, {kQZTMRadio, kQZTMCheck, kQZTMInput, kQZTMYesNo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    host.sentCards.clear();
    logic.InitWithPrefix("ABC123");
    logic.PressStartEnd(c.kind, {});
    EXPECT_TRUE(logic.Running());
    EXPECT_STREQ(logic.ButtonText(), "结束答题");
    ASSERT_EQ(host.sentCards.size(), 1u);
    const SentCard& card = host.sentCards[0];
    EXPECT_EQ(card.action, 0);
    EXPECT_EQ(card.cardId, "");
    ASSERT_EQ(card.questions.size(), c.types.size());
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(card.questions[i].type, c.types[i]);
      EXPECT_EQ(card.questions[i].msgId, "ABC123" + std::to_string(i + 1));
      EXPECT_EQ(card.questions[i].action, 0);
    }
    // The card is built last.
    EXPECT_EQ(card.msgId, "ABC123" + std::to_string(c.types.size() + 1));
  }
}

TEST_F(ClassTestLogic, StartedQuestionsCarryTheirDefaults) {
  logic.PressStartEnd(8, {});
  ASSERT_EQ(host.sentCards.size(), 1u);
  const auto& q = host.sentCards[0].questions;
  EXPECT_EQ(q[0].answers, std::vector<int>{-1});                      // single choice: none
  EXPECT_EQ(q[1].answers, std::vector<int>(6, -1));                   // multiple choice: none
  EXPECT_TRUE(q[2].texts.empty());                                    // fill-in: no answer
  EXPECT_EQ(q[2].text5, "zh_CN");
  EXPECT_EQ(q[2].text6, "chinese");
  EXPECT_EQ(q[3].answers, std::vector<int>{0});                       // yes/no: yes
}

TEST_F(ClassTestLogic, EndingSendsTheOperatorsAnswersWithEndOrForceEnd) {
  struct Case {
    const char* name;
    std::vector<tagClassTestQuestion> questions;
    tagClassTestInputs inputs;
    int action;
  };
  tagClassTestInputs none;
  none.yesNo = -1;
  none.single = -1;
  tagClassTestInputs oneBox = none;
  oneBox.checks[2] = true;
  tagClassTestInputs text = none;
  text.fillIn = "  42 ";
  tagClassTestInputs blank = none;
  blank.fillIn = " \t ";
  const Case cases[] = {
      {"nothing checked, empty text", {{"c", 2}, {"i", 3}}, none, 3},
      {"one box checked", {{"c", 2}, {"i", 3}}, oneBox, 2},
      {"text only", {{"c", 2}, {"i", 3}}, text, 2},
      {"white space is no text", {{"c", 2}, {"i", 3}}, blank, 3},
      {"yes/no whatever is set", {{"y", 0}}, none, 2},
      {"single choice whatever is set", {{"r", 1}}, none, 2},
      {"unknown ids and other kinds skipped", {{"x", -1}, {"w", 4}, {"y", 0}}, none, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.sentCards.clear();
    logic.PressStartEnd(0, {});
    host.current = tagClassTestCard{"CARD", c.questions};
    host.sentCards.clear();
    logic.PressStartEnd(0, c.inputs);
    EXPECT_FALSE(logic.Running());
    ASSERT_EQ(host.sentCards.size(), 1u);
    EXPECT_EQ(host.sentCards[0].action, c.action);
    EXPECT_EQ(host.sentCards[0].cardId, "CARD");
  }
}

TEST_F(ClassTestLogic, EndedQuestionsCarryTheirIdsAndAnswers) {
  logic.PressStartEnd(8, {});
  host.current = tagClassTestCard{"CARD", {{"r", 1}, {"c", 2}, {"i", 3}, {"y", 0}}};
  host.sentCards.clear();
  tagClassTestInputs inputs;
  inputs.yesNo = 1;
  inputs.single = 4;
  inputs.checks = {true, false, false, false, false, true};
  inputs.fillIn = "答案";
  logic.PressStartEnd(8, inputs);
  ASSERT_EQ(host.sentCards.size(), 1u);
  const auto& q = host.sentCards[0].questions;
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].questionId, "r");
  EXPECT_EQ(q[0].answers, std::vector<int>{4});
  EXPECT_EQ(q[1].answers, (std::vector<int>{1, -1, -1, -1, -1, 1}));
  EXPECT_EQ(q[2].texts, std::vector<std::string>{"\xb4\xf0\xb0\xb8"});  // GBK, as boards and clients speak
  EXPECT_EQ(q[3].answers, std::vector<int>{1});
}

TEST_F(ClassTestLogic, RefusalsShowAMessageAndSendNothing) {
  struct Case {
    const char* name;
    bool meeting;
    bool startFirst;
    int kind;
    std::optional<tagClassTestCard> current;
    const char* message;
    bool runningAfter;
  };
  const Case cases[] = {
      {"start without a meeting", false, false, 0, std::nullopt, "当前没有会议!", false},
      {"start without a type", true, false, -1, std::nullopt, "请选择题型!", false},
      {"start of a kind not offered", true, false, 5, std::nullopt, "请选择题型!", false},
      {"end without a running card", true, true, 0, std::nullopt, "当前没有可结束的题目!", false},
      {"end of a card without kinds 0 to 3", true, true, 0, tagClassTestCard{"C", {{"w", 4}, {"x", -1}}},
       "当前没有可结束的题目!", false},
      {"end after the meeting went", false, true, 0, tagClassTestCard{"C", {{"y", 0}}}, "当前没有会议!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.meeting = true;
    logic.InitWithPrefix("P");
    if (c.startFirst) logic.PressStartEnd(0, {});
    host.sentCards.clear();
    box.shown.clear();
    host.meeting = c.meeting;
    host.current = c.current;
    logic.PressStartEnd(c.kind, {});
    EXPECT_TRUE(host.sentCards.empty());
    EXPECT_EQ(box.shown, std::vector<std::string>{c.message});
    EXPECT_EQ(logic.Running(), c.runningAfter);
  }
}

TEST_F(ClassTestLogic, QuestionListNamesTheMeetingsCardsFromOne) {
  host.mainIds = {"q1", "q5"};
  EXPECT_EQ(logic.QuestionListItems(), (std::vector<std::string>{"空", "1::q1", "2::q5"}));
  host.meeting = false;
  EXPECT_EQ(logic.QuestionListItems(), std::nullopt);
}

TEST_F(ClassTestLogic, AnswerViewHasARowPerBoardAndQuestion) {
  host.boards = {{"B1", kBoardOnline, false}, {"B2", kBoardOffline, false}};
  host.cards["K"] = {"K", {{"q1", 1}, {"q2", 0}, {"q3", 2}, {"q4", 3}}};
  host.answers["B1/q1"] = {"M", "u1", "q1", "C", 12, 0};
  host.answers["B2/q4"] = {"M", "u2", "q4", "\xb4\xf0", 3, 1};
  const auto rows = logic.AnswerRows(" 1::K ");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].boardId, "B1");
  EXPECT_EQ(rows[0].columns, (std::array<std::string, 8>{"B1", "在线", "M", "u1", "q1", "C", "12", "T"}));
  EXPECT_EQ(rows[1].columns, (std::array<std::string, 8>{"B1", "在线", "", "", "", "", "", ""}));
  EXPECT_EQ(rows[4].boardId, "B2");
  EXPECT_EQ(rows[7].columns, (std::array<std::string, 8>{"B2", "断线", "M", "u2", "q4", "答", "3", "F"}));
  for (const char* item : {"空", "", "::K", "1::missing", "K"}) {
    SCOPED_TRACE(item);
    EXPECT_TRUE(logic.AnswerRows(item).empty());
  }
}

TEST_F(ClassTestLogic, StateColumnByBoardState) {
  struct Case {
    tagClassTestBoard board;
    int image;
    const char* text;
  };
  const Case cases[] = {
      {{"B", kBoardNew, false}, 0, "未知"},
      {{"B", kBoardOffline, true}, 1, "断线"},
      {{"B", kBoardOnline, false}, 3, "在线"},
      {{"B", kBoardOnline, true}, 3, "在线(L)"},
      {{"B", kBoardDropped, false}, -1, ""},
  };
  for (const Case& c : cases) {
    tagClassTestRow row;
    CClassTestLogic::FillStateColumn(c.board, row);
    EXPECT_EQ(row.stateImage, c.image);
    EXPECT_EQ(row.columns[1], c.text);
  }
}

TEST_F(ClassTestLogic, BoardStateRefreshFollowsMembersAndLeavesGoneBoards) {
  host.boards = {{"B1", kBoardOnline, true}, {"B3", kBoardDropped, false}};
  std::vector<tagClassTestRow> rows = logic.BoardRows();
  rows.push_back({"GONE", -1, {"GONE", "x", "", "", "", "", "", ""}});
  host.currentAnswers["B1"] = {"M", "u1", "q9", "A;B", 7, 1};
  logic.UpdateBoardStates(rows);
  EXPECT_EQ(rows[0].columns, (std::array<std::string, 8>{"B1", "在线(L)", "M", "u1", "q9", "A;B", "7", "F"}));
  EXPECT_EQ(rows[1].columns, (std::array<std::string, 8>{"B3", "", "", "", "", "", "", ""}));
  EXPECT_EQ(rows[2].columns[1], "x");
}

}  // namespace
