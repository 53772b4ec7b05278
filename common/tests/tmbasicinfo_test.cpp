#include "common/tmbasicinfo.h"

#include <gtest/gtest.h>

#include "common/helpers.h"

namespace {

TEST(TMBasicInfo, DescribesInGbk) {
  struct Case {
    int number;
    int kind;
    int status;
    const char* utf8;
  };
  const Case cases[] = {
      {3, 1, 1, "3:单选题:开始"},       {-1, -1, -1, "-1:未知:未知"},
      {0, 0, 2, "0:判断题:继续"},       {7, 8, 3, "7:答题卡:结束"},
      {2, 6, 4, "2:默写题:强制结束"},   {1, 9, 5, "1:未知:未知"},
      {4, 4, 0, "4:书写体:未知"},
  };
  for (const Case& c : cases) {
    CTMBasicInfo info("q");
    info.m_nNumber = c.number;
    info.m_nKind = c.kind;
    info.m_nStatus = c.status;
    const std::string text = info.DescribeQuestion();
    EXPECT_EQ(text, Utf8ToAnsi(c.utf8)) << c.utf8;
    EXPECT_EQ(AnsiToUtf8(text), c.utf8);
  }
  // GBK, not UTF-8: two bytes per character.
  EXPECT_EQ(QuestionKindName(1), "\xb5\xa5\xd1\xa1\xcc\xe2");
}

TEST(TMBasicInfo, DefaultsAndRecognitionSetting) {
  CTMRadioInfo radio("r");
  EXPECT_EQ(radio.m_nKind, 1);
  EXPECT_EQ(radio.m_nAnswer, -1);
  EXPECT_EQ(radio.m_nStartTime, -1);
  EXPECT_EQ(radio.m_nIndexInCard, -1);
  EXPECT_FALSE(radio.IsRecgNeeded());
  radio.m_strText5 = "zh_CN";
  EXPECT_TRUE(radio.IsRecgNeeded());

  CTMPaperInfo card("c");
  card.m_vecQuestionIds = {"a", "b"};
  CTMBasicInfo& base = card;
  base.ReleaseData();
  EXPECT_TRUE(card.m_vecQuestionIds.empty());
}

}  // namespace
