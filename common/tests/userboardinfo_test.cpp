#include <gtest/gtest.h>

#include "common/jwmsg.h"
#include "common/useranswerinfo.h"

namespace {

TEST(UserBoardInfo, QuestionLifeCycle) {
  tagUserBoardInfo m("m1", "u1", "B1");
  m.m_strBrowseQuestionId = "old";
  m.m_nLastResult = 0;
  m.m_strLastAnswer = "A";
  m.BeginQuestion("q7", 3, 120);
  EXPECT_EQ(m.m_strCurQuestionId, "q7");
  EXPECT_EQ(m.m_nCurQuestionSeq, 3);
  EXPECT_EQ(m.m_nStartPointCount, 120);
  EXPECT_EQ(m.m_nQuestionPointCount, 120);
  EXPECT_EQ(m.m_strLastQuestionId, "q7");
  EXPECT_EQ(m.m_nLastQuestionSeq, 3);
  EXPECT_EQ(m.m_nLastResult, -1);
  EXPECT_TRUE(m.m_strLastAnswer.empty());
  EXPECT_TRUE(m.m_strBrowseQuestionId.empty());

  m.CloseQuestion(-1);
  EXPECT_TRUE(m.m_strCurQuestionId.empty());
  EXPECT_EQ(m.m_nCurQuestionSeq, -1);
  EXPECT_EQ(m.m_nQuestionPointCount, -1);
  EXPECT_EQ(m.m_nStartPointCount, 120);
}

TEST(UserBoardInfo, AnswersAreOwnedAndReplaced) {
  tagUserBoardInfo m("m1", "u1", "B1");
  tagUserAnswerInfo* first = m.AddAnswer(1, "q1");
  first->m_strAnswer = "A";
  tagUserAnswerInfo* other = m.AddAnswer(0, "q2");
  EXPECT_EQ(m.FindAnswer("q1"), first);  // insertion leaves other records in place
  tagUserAnswerInfo* again = m.AddAnswer(2, "q1");
  EXPECT_EQ(again->m_strBoardKey, "B1");
  EXPECT_EQ(again->m_nKind, 2);
  EXPECT_EQ(again->m_strQuestionId, "q1");
  EXPECT_TRUE(again->m_strAnswer.empty());
  EXPECT_EQ(again->m_nResult, -1);
  EXPECT_EQ(m.FindAnswer("q2"), other);
  EXPECT_EQ(m.m_mapAnswers.size(), 2u);
  m.ClearAnswers();
  EXPECT_EQ(m.FindAnswer("q1"), nullptr);
}

TEST(UserBoardInfo, ResetKeepsIdentityAndSequence) {
  tagUserBoardInfo m("m1", "u1", "B1");
  m.m_dwValue = 9;
  m.m_nameItem = {"name", 2};
  m.m_strLinkText = "4";
  m.m_byBoardMode = 3;
  m.m_byBoardState = 2;
  m.m_nPointCount = 50;
  m.m_ullTimeBase = 77;
  m.m_nInputMode = 1;
  m.m_strRecgText = "wifi";
  m.m_strBrowseQuestionId = "qb";
  m.BeginQuestion("q1", 4, 10);
  m.m_nLastResult = 1;
  m.m_nLastSeconds = 8;
  m.AddAnswer(0, "q1");
  m.Reset();

  EXPECT_FALSE(m.IsLinked());
  EXPECT_TRUE(m.m_strMeetingId.empty());
  EXPECT_TRUE(m.m_strCurQuestionId.empty());
  EXPECT_TRUE(m.m_strRecgText.empty());
  EXPECT_TRUE(m.m_strLastQuestionId.empty());
  EXPECT_EQ(m.m_byBoardMode, 0);
  EXPECT_EQ(m.m_byBoardState, 0);
  EXPECT_EQ(m.m_nPointCount, 0);
  EXPECT_EQ(m.m_nStartPointCount, 0);
  EXPECT_EQ(m.m_nQuestionPointCount, 0);
  EXPECT_EQ(m.m_nInputMode, 0);
  EXPECT_EQ(m.m_nLastQuestionSeq, 0);
  EXPECT_EQ(m.m_nLastSeconds, 0);
  EXPECT_EQ(m.m_ullTimeBase, 0u);
  EXPECT_EQ(m.m_nLastResult, -1);
  EXPECT_TRUE(m.m_mapAnswers.empty());
  // Untouched by Reset.
  EXPECT_EQ(m.m_dwValue, 9u);
  EXPECT_EQ(m.m_strUserId, "u1");
  EXPECT_EQ(m.m_strBoardKey, "B1");
  EXPECT_EQ(m.m_nCurQuestionSeq, 4);
  EXPECT_EQ(m.m_strBrowseQuestionId, "");  // BeginQuestion emptied it
  EXPECT_EQ(m.m_nameItem.m_strText, "name");
  m.ClearInput();
  EXPECT_EQ(m.m_nInputMode, 0);
}

TEST(UserAnswerInfo, ElapsedAddsWholeSecondsOfEachInterval) {
  struct Case {
    std::uint32_t delta;  // ms since the interval began
    int seconds;
  } const cases[] = {{400, 0}, {2500, 2}, {10400, 10}};
  for (const Case& c : cases) {
    tagUserAnswerInfo a("B1", 0, "q");
    EXPECT_EQ(a.m_dwStartTick, a.m_dwCreateTick);
    EXPECT_EQ(a.m_dwLastTick, a.m_dwCreateTick);
    a.m_nSeconds = 1;
    // Unsigned: an interval that began before the tick count wrapped still counts.
    a.m_dwStartTick = a.m_dwCreateTick - c.delta;
    a.AddElapsed();
    EXPECT_EQ(a.m_nSeconds, 1 + c.seconds) << c.delta;
    EXPECT_EQ(a.m_dwStartTick, a.m_dwLastTick);
  }
}

}  // namespace
