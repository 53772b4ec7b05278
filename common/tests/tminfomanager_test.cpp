#include "common/tminfomanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "common/msgcodec.h"
#include "common/qztmmsg.h"

namespace {

TEST(TMInfoManager, IdsLettersAndPointer) {
  CTMInfoManager manager("abc123");
  EXPECT_EQ(g_pTMInfoManager, &manager);
  EXPECT_EQ(manager.NextQuestionId(), "abc123:1");
  EXPECT_EQ(manager.NextQuestionId(), "abc123:2");

  const std::pair<int, const char*> letters[] = {{1, "A"}, {6, "F"}, {7, "T"}, {8, "F"}, {0, ""}, {9, ""}, {-1, ""}};
  for (const auto& [code, letter] : letters) EXPECT_EQ(CTMInfoManager::AnswerLetter(code), letter) << code;

  EXPECT_TRUE(manager.OptionLetters(6).empty());
  manager.InitOptionLists();
  EXPECT_EQ(manager.OptionLetters(3), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(manager.OptionLetters(6), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  EXPECT_TRUE(manager.OptionLetters(2).empty());
  manager.ClearOptionLists();
  EXPECT_TRUE(manager.OptionLetters(4).empty());

  CTMInfoManager fresh;
  EXPECT_EQ(fresh.ManagerId().size(), 6u);
  EXPECT_NE(fresh.ManagerId(), manager.ManagerId());
}

TEST(TMInfoManager, FactoriesRefuseWhatTheyMust) {
  CTMInfoManager m("m");
  const std::vector<std::string> three = {"A", "B", "C"};
  struct Case {
    const char* what;
    std::function<std::unique_ptr<CTMBasicInfo>()> make;
    bool made;
    int kind;
  };
  const Case cases[] = {
      {"yes/no 3", [&] { return m.CreateYesNoInfo(3); }, false, 0},
      {"yes/no -1", [&] { return m.CreateYesNoInfo(-1); }, false, 0},
      {"yes/no 2", [&] { return m.CreateYesNoInfo(2); }, true, 0},
      {"radio index 3 of 3", [&] { return m.CreateRadioInfo(three, 3); }, false, 1},
      {"radio index -1", [&] { return m.CreateRadioInfo(three, -1); }, true, 1},
      {"radio without options", [&] { return m.CreateRadioInfo({}, 0); }, false, 1},
      {"check without options", [&] { return m.CreateCheckInfo({}, {1}); }, false, 2},
      {"check with unchecked marks", [&] { return m.CreateCheckInfo(three, {5}); }, true, 2},
      {"input with no blank", [&] { return m.CreateInputInfo(0, {"x"}); }, false, 3},
      {"input with one blank", [&] { return m.CreateInputInfo(1, {"x"}); }, true, 3},
      {"write", [&] { return m.CreateWriteInfo(-5, "", ""); }, true, 4},
      {"listen with count 0", [&] { return m.CreateListenInfo("t", 0, {}); }, false, 5},
      {"listen with count 2", [&] { return m.CreateListenInfo("t", 2, {"a", "b"}); }, true, 5},
      {"memory", [&] { return m.CreateMemoryInfo(0, "s", "f"); }, true, 6},
      {"comp", [&] { return m.CreateCompInfo(0, "s", "f"); }, true, 7},
      {"empty card", [&] { return m.CreatePaperInfo("t", {}); }, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto info = c.make();
    ASSERT_EQ(info != nullptr, c.made);
    if (!info) continue;
    EXPECT_EQ(info->m_nKind, c.kind);
    EXPECT_EQ(info->m_strId.rfind("m:", 0), 0u);
    EXPECT_EQ(info->m_nStartTime, info->m_nUpdateTime);
    EXPECT_NE(info->m_nStartTime, -1);
  }
  const auto listen = m.CreateListenInfo("t", 2, {"a", "b"});
  EXPECT_EQ(listen->m_nCount, 2);
  const auto memory = m.CreateMemoryInfo(3, "second", "first");
  EXPECT_EQ(memory->m_strFirst, "first");
  EXPECT_EQ(memory->m_strSecond, "second");

  const auto a = m.CreateYesNoInfo(0);
  const auto b = m.CreateYesNoInfo(1);
  const auto card = m.CreatePaperInfo("card", {a.get(), nullptr, b.get()});
  EXPECT_EQ(card->m_strTitle, "card");
  EXPECT_EQ(card->m_vecQuestionIds, (std::vector<std::string>{a->m_strId, b->m_strId}));
}

// A client's question becomes our description and goes back out as the same
// question: only the message id, the question id, the times and the action are ours.
TEST(TMInfoManager, QuestionsRoundTripThroughDescriptions) {
  CTMInfoManager manager("m");
  auto texts = [](CQZTMMsg& q) {
    q.m_strText1 = "t1";
    q.m_strText2 = "t2";
    q.m_strText3 = "t3";
    q.m_strText4 = "t4";
    q.m_strText5 = "zh_CN";
    q.m_strText6 = "t6";
  };
  std::vector<std::unique_ptr<CQZTMMsg>> msgs;
  auto yn = std::make_unique<CQZTMYesNoMsg>("c");
  yn->m_nAnswer = 1;
  msgs.push_back(std::move(yn));
  auto ra = std::make_unique<CQZTMRadioMsg>("c");
  ra->m_vecOptions = {"A", "B", "C", "D"};
  ra->m_nAnswer = 2;
  msgs.push_back(std::move(ra));
  auto ch = std::make_unique<CQZTMCheckMsg>("c");
  ch->m_vecOptions = {"A", "B"};
  ch->m_vecAnswers = {1, 1};
  msgs.push_back(std::move(ch));
  auto in = std::make_unique<CQZTMInputMsg>("c");
  in->m_nBlankCount = 2;
  in->m_vecAnswers = {"x", "y"};
  msgs.push_back(std::move(in));
  auto wr = std::make_unique<CQZTMWriteMsg>("c");
  wr->m_strFirst = "first";
  wr->m_strSecond = "second";
  wr->m_nValue = 4;
  msgs.push_back(std::move(wr));
  auto li = std::make_unique<CQZTMListenMsg>("c");
  li->m_strText = "listen";
  li->m_nCount = 1;
  li->m_vecAnswers = {"a"};
  msgs.push_back(std::move(li));
  auto me = std::make_unique<CQZTMMemoryMsg>("c");
  me->m_strFirst = "poem title";
  me->m_strSecond = "poem text";
  me->m_nValue = 6;
  msgs.push_back(std::move(me));
  auto co = std::make_unique<CQZTMCompMsg>("c");
  co->m_strFirst = "topic";
  co->m_strSecond = "hint";
  co->m_nValue = 800;
  msgs.push_back(std::move(co));

  for (auto& msg : msgs) {
    SCOPED_TRACE(msg->m_nType);
    texts(*msg);
    const auto info = manager.CreateInfoFromMsg(*msg);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nKind, msg->m_nKind);
    EXPECT_EQ(info->m_strText5, "zh_CN");
    info->m_nNumber = 5;
    info->m_nStatus = 1;
    const auto out = TMInfoToMsg(*info, "ours");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->m_nType, msg->m_nType);
    EXPECT_EQ(out->m_nAction, 4);
    EXPECT_EQ(out->m_strQuestionId, info->m_strId);
    EXPECT_EQ(out->m_nNumber, 5);
    // Make the fields that are ours equal, then the bodies must agree.
    msg->m_strMsgId = out->m_strMsgId;
    msg->m_strQuestionId = out->m_strQuestionId;
    msg->m_nNumber = out->m_nNumber;
    msg->m_nStatus = out->m_nStatus;
    msg->m_nStartTime = out->m_nStartTime;
    msg->m_nUpdateTime = out->m_nUpdateTime;
    msg->m_nAction = out->m_nAction;
    EXPECT_EQ(EncodeMsgBody(*out), EncodeMsgBody(*msg));
  }

  CTMPaperInfo card("c");
  EXPECT_EQ(TMInfoToMsg(card, "x"), nullptr);
  CQZTMPaperMsg paper("p");
  EXPECT_EQ(manager.CreateInfoFromMsg(paper), nullptr);
  CQZTMRadioMsg refused("r");  // no options
  EXPECT_EQ(manager.CreateInfoFromMsg(refused), nullptr);
}

}  // namespace
