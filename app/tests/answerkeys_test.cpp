// Key transitions per question kind: keys in, the answer record, the stroke
// action, the frames' texts and the answer-list trigger out.
#include "app/answerkeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/tmbasicinfo.h"
#include "common/useranswerinfo.h"

using answerkeys::StrokeAction;

namespace {

std::unique_ptr<CTMBasicInfo> MakeQuestion(int kind, int options, bool recg) {
  std::unique_ptr<CTMBasicInfo> q;
  const std::vector<std::string> letters = {"A", "B", "C", "D", "E", "F"};
  const std::vector<std::string> opts(letters.begin(), letters.begin() + options);
  switch (kind) {
    case 0: q = std::make_unique<CTMYesNoInfo>("q"); break;
    case 1: {
      auto r = std::make_unique<CTMRadioInfo>("q");
      r->m_vecOptions = opts;
      q = std::move(r);
      break;
    }
    case 2: {
      auto c = std::make_unique<CTMCheckInfo>("q");
      c->m_vecOptions = opts;
      c->m_vecAnswers.assign(opts.size(), 0);
      q = std::move(c);
      break;
    }
    case 3: q = std::make_unique<CTMInputInfo>("q"); break;
    default: q = std::make_unique<CTMWriteInfo>("q"); break;
  }
  if (recg) q->m_strText5 = "zh_CN";
  return q;
}

std::string U(const std::string& gbk) { return AnsiToUtf8(gbk); }

struct Case {
  const char* name;
  int kind;
  int options;
  int index;
  int total;
  bool recg;
  const char* answer0;
  const char* pending0;
  answerkeys::tagStrokeFlags flags;
  std::vector<int> keys;
  // After the whole sequence:
  const char* answer;
  const char* pending;
  int changes;  // keys that reported a change, i.e. answer lists sent
  // Of the last key:
  int page;
  StrokeAction stroke;
  const char* header;  // UTF-8; nullptr: no header frame
  const char* body;    // UTF-8; nullptr: no body frame
  std::vector<int> grey;  // colour indexes of the body's grey entries
};

const Case kCases[] = {
    // ---- yes/no --------------------------------------------------------------
    {"YesNoCheckChoosesTrue", 0, 0, 0, 1, false, "", "", {}, {7}, "", "T", 0, 0, StrokeAction::kNone,
     "【判断题】 按[√]键提交", "\n\n      √    ×", {7}},
    {"YesNoCrossChoosesFalse", 0, 0, 0, 1, false, "", "", {}, {8}, "", "F", 0, 0, StrokeAction::kNone,
     "【判断题】 按[√]键提交", "\n\n      √    ×", {12}},
    {"YesNoCounterLineShiftsTheEntry", 0, 0, 1, 5, false, "", "", {}, {7}, "", "T", 0, 0, StrokeAction::kNone,
     "【判断题】 按[√]键提交", "第2/5题\n\n      √    ×", {12}},
    {"YesNoChooseCancelChooseSubmit", 0, 0, 0, 1, false, "", "", {}, {7, 8, 7, 7}, "T", "", 1, 0,
     StrokeAction::kNone, "【判断题】 已提交", nullptr, {}},
    {"YesNoCrossCancelsThePendingChoice", 0, 0, 0, 1, false, "", "", {}, {7, 8}, "", "", 0, 0, StrokeAction::kNone,
     "【判断题】按[√][×]键", "\n\n      √    ×", {}},
    {"YesNoCrossRetractsAnAnswer", 0, 0, 0, 1, false, "T", "", {}, {8}, "", "", 1, 0, StrokeAction::kNone,
     "【判断题】按[√][×]键", "\n\n      √    ×", {}},
    {"YesNoCheckOnAnAnswerDoesNothing", 0, 0, 0, 1, false, "T", "", {}, {7}, "T", "", 0, 0, StrokeAction::kNone,
     nullptr, nullptr, {}},
    {"YesNoAnsweredPagesForward", 0, 0, 0, 3, false, "F", "", {}, {6}, "F", "", 0, 1, StrokeAction::kNone, nullptr,
     nullptr, {}},
    {"YesNoAnsweredPagesBack", 0, 0, 2, 3, false, "F", "", {}, {5}, "F", "", 0, -1, StrokeAction::kNone, nullptr,
     nullptr, {}},
    {"YesNoNoPageBeforeTheFirst", 0, 0, 0, 3, false, "F", "", {}, {5}, "F", "", 0, 0, StrokeAction::kNone, nullptr,
     nullptr, {}},
    {"YesNoNoPageInASingleQuestionCard", 0, 0, 0, 1, false, "F", "", {}, {6}, "F", "", 0, 0, StrokeAction::kNone,
     nullptr, nullptr, {}},
    {"YesNoUnansweredDoesNotPage", 0, 0, 0, 3, false, "", "", {}, {6}, "", "", 0, 0, StrokeAction::kNone, nullptr,
     nullptr, {}},
    // ---- single choice -------------------------------------------------------
    {"RadioLetterChooses", 1, 4, 0, 1, false, "", "", {}, {3}, "", "C", 0, 0, StrokeAction::kNone,
     "【单选题】 按[√]键提交", "\n\n  A  B  C  D  ", {9}},
    {"RadioChoiceSubmitted", 1, 4, 0, 1, false, "", "", {}, {3, 7}, "C", "", 1, 0, StrokeAction::kNone,
     "【单选题】 已提交", nullptr, {}},
    {"RadioSubmitThenRetract", 1, 4, 0, 1, false, "", "", {}, {3, 7, 8}, "", "", 2, 0, StrokeAction::kNone,
     "【单选题】 按[A]-[F]键", "\n\n  A  B  C  D  ", {}},
    {"RadioLetterReplacesTheChoice", 1, 4, 1, 2, false, "", "", {}, {1, 2}, "", "B", 0, 0, StrokeAction::kNone,
     "【单选题】 按[√]键提交", "第2/2题\n\n  A  B  C  D  ", {11}},
    {"RadioEmptySubmissionIsAChange", 1, 4, 0, 1, false, "", "", {}, {7}, "", "", 1, 0, StrokeAction::kNone,
     "【单选题】 已提交", nullptr, {}},
    {"RadioLetterBeyondTheOptionsIsRefused", 1, 4, 0, 1, false, "", "B", {}, {6}, "", "B", 0, 0,
     StrokeAction::kNone, nullptr, nullptr, {}},
    {"RadioCrossCancels", 1, 3, 0, 1, false, "", "A", {}, {8}, "", "", 0, 0, StrokeAction::kNone,
     "【单选题】 按[A]-[F]键", "\n\n  A  B  C  ", {}},
    {"RadioAnsweredLettersDoNothing", 1, 4, 0, 2, false, "A", "", {}, {2}, "A", "", 0, 0, StrokeAction::kNone,
     nullptr, nullptr, {}},
    {"RadioAnsweredPages", 1, 4, 0, 2, false, "A", "", {}, {6}, "A", "", 0, 1, StrokeAction::kNone, nullptr,
     nullptr, {}},
    // ---- multiple choice -----------------------------------------------------
    {"CheckToggleLeavesC", 2, 4, 0, 1, false, "", "", {}, {1, 3, 1}, "", "C", 0, 0, StrokeAction::kNone,
     "【多选题】 按[√]键提交", "\n\n  A  B  C  D  ", {9}},
    {"CheckTwoLettersInOptionOrder", 2, 4, 0, 1, false, "", "", {}, {3, 1}, "", "A;C", 0, 0, StrokeAction::kNone,
     "【多选题】 按[√]键提交", "\n\n  A  B  C  D  ", {3, 9}},
    {"CheckSubmitted", 2, 4, 0, 1, false, "", "", {}, {1, 3, 7}, "A;C", "", 1, 0, StrokeAction::kNone,
     "【多选题】 已提交", nullptr, {}},
    {"CheckKeyBeyondTheOptionsTogglesNothing", 2, 4, 0, 1, false, "", "B", {}, {6}, "", "B", 0, 0,
     StrokeAction::kNone, "【多选题】 按[√]键提交", "\n\n  A  B  C  D  ", {6}},
    {"CheckRetract", 2, 4, 0, 1, false, "A;B", "", {}, {8}, "", "", 1, 0, StrokeAction::kNone,
     "【多选题】 按[A]-[F]键", "\n\n  A  B  C  D  ", {}},
    // ---- fill-in with recognition --------------------------------------------
    {"InputCheckWithoutStrokeSubmitsEmpty", 3, 0, 0, 1, true, "", "", {false, false}, {7}, "", "", 1, 0,
     StrokeAction::kNone, "【填空题】 已提交", nullptr, {}},
    {"InputCheckWithStrokeAsksForRecognition", 3, 0, 0, 1, true, "", "", {true, false}, {7}, "", "", 0, 0,
     StrokeAction::kSubmitForRecg, "【填空题】 等待识别结果", nullptr, {}},
    {"InputCheckSubmitsTheRecognisedText", 3, 0, 0, 1, true, "", "42", {false, false}, {7}, "42", "", 1, 0,
     StrokeAction::kNone, "【填空题】 已提交", nullptr, {}},
    {"InputCrossWhileWaitingStops", 3, 0, 1, 2, true, "", "", {true, true}, {8}, "", "", 0, 0,
     StrokeAction::kStopRecording, "【填空题】 按[确认]键识别", "第2/2题\n\n   请手写输入内容", {}},
    {"InputCrossRejectsTheTextAndResumes", 3, 0, 0, 1, true, "", "42", {false, false}, {8}, "", "", 0, 0,
     StrokeAction::kResumeRecording, "【填空题】 按[确认]键识别", "\n\n   请手写输入内容", {}},
    {"InputRetractStartsRecordingAfresh", 3, 0, 0, 1, true, "42", "", {}, {8}, "", "", 1, 0,
     StrokeAction::kStartRecording, "【填空题】 按[确认]键识别", "\n\n   请手写输入内容", {}},
    {"InputAnsweredPages", 3, 0, 1, 2, true, "42", "", {}, {5}, "42", "", 0, -1, StrokeAction::kNone, nullptr,
     nullptr, {}},
    // ---- fill-in without recognition -----------------------------------------
    {"PlainInputCheckSubmitsEmpty", 3, 0, 0, 1, false, "", "", {true, false}, {7}, "", "", 1, 0,
     StrokeAction::kNone, "【填空题】 已提交", nullptr, {}},
    {"PlainInputCross", 3, 0, 0, 1, false, "", "", {}, {8}, "", "", 0, 0, StrokeAction::kNone,
     "【填空题】 按[√]键提交", "\n\n   请手写输入内容", {}},
    {"PlainInputNoPaging", 3, 0, 0, 2, false, "", "", {}, {6}, "", "", 0, 0, StrokeAction::kNone, nullptr, nullptr,
     {}},
    // ---- kinds and keys without effect ---------------------------------------
    {"WritingQuestionIgnoresKeys", 4, 0, 0, 2, true, "", "", {true, false}, {1, 7, 8, 6}, "", "", 0, 0,
     StrokeAction::kNone, nullptr, nullptr, {}},
    {"KeysOutsideOneToEightDoNothing", 0, 0, 0, 1, false, "", "", {}, {0, 9, -1}, "", "", 0, 0,
     StrokeAction::kNone, nullptr, nullptr, {}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AnswerKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerKeysTest, SequenceEndsInExpectedState) {
  const Case& c = GetParam();
  auto q = MakeQuestion(c.kind, c.options, c.recg);
  q->m_nIndexInCard = c.index;
  tagUserAnswerInfo answer("b1", c.kind, "q");
  answer.m_strAnswer = c.answer0;
  answer.m_strPending = c.pending0;
  answerkeys::tagKeyOutcome last;
  int changes = 0;
  for (int key : c.keys) {
    last = answerkeys::ApplyAnswerKey(*q, c.total, answer, c.flags, key);
    changes += last.changed ? 1 : 0;
  }
  EXPECT_EQ(answer.m_strAnswer, c.answer);
  EXPECT_EQ(answer.m_strPending, c.pending);
  EXPECT_EQ(changes, c.changes);
  EXPECT_EQ(last.page, c.page);
  EXPECT_EQ(last.stroke, c.stroke);
  ASSERT_EQ(last.header.has_value(), c.header != nullptr);
  if (c.header) {
    EXPECT_EQ(U(last.header->text), c.header);
    EXPECT_TRUE(last.header->colours.empty());
  }
  ASSERT_EQ(last.body.has_value(), c.body != nullptr);
  if (c.body) {
    EXPECT_EQ(U(last.body->text), c.body);
    std::vector<int> grey;
    for (const tagMsgColorOption& e : last.body->colours) {
      EXPECT_EQ(e.m_byBackground, 1);
      EXPECT_EQ(e.m_dwColor, answerkeys::kChosenGrey);
      grey.push_back(e.m_nIndex);
    }
    EXPECT_EQ(grey, c.grey);
  }
}

INSTANTIATE_TEST_SUITE_P(AnswerKeys, AnswerKeysTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every submission, an empty one too, resets the answer's details.
TEST(AnswerKeysRecord, SubmissionsResetDetails) {
  struct ResetCase {
    const char* what;
    std::vector<int> keys;
    const char* answer;
  };
  const ResetCase cases[] = {{"letter", {2, 7}, "B"}, {"empty", {7}, ""}};
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto q = MakeQuestion(1, 4, false);
    tagUserAnswerInfo answer("b1", 1, "q");
    answer.m_strDetail1 = "x";
    answer.m_strDetail2 = "y";
    answer.m_nDetailValue = 5;
    answerkeys::tagKeyOutcome out;
    for (int key : c.keys) out = answerkeys::ApplyAnswerKey(*q, 1, answer, {}, key);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(answer.m_strAnswer, c.answer);
    EXPECT_EQ(answer.m_strDetail1, "");
    EXPECT_EQ(answer.m_strDetail2, "");
    EXPECT_EQ(answer.m_nDetailValue, 0);
  }
}

// A single-choice question whose option list is shorter than the keys reads
// nothing beyond it, whatever the key.
TEST(AnswerKeysRecord, ShortOptionListsAreNeverOverrun) {
  for (int options = 0; options <= 6; ++options) {
    for (int kind : {1, 2}) {
      auto q = MakeQuestion(kind, options, false);
      tagUserAnswerInfo answer("b1", kind, "q");
      for (int key = 1; key <= 6; ++key) {
        answerkeys::ApplyAnswerKey(*q, 1, answer, {}, key);
        for (const std::string& piece : answerkeys::SplitChoices(answer.m_strPending)) {
          ASSERT_LT(static_cast<int>(piece[0] - 'A'), options) << kind << " " << key;
        }
      }
    }
  }
}

TEST(AnswerKeysBrowse, StepsStayInsideTheCard) {
  struct Row {
    int key, index, total, step;
  } rows[] = {
      {5, 0, 3, 0}, {5, 1, 3, -1}, {6, 1, 3, 1}, {6, 2, 3, 0}, {7, 1, 3, 0}, {6, -1, 3, 0}, {5, 2, 3, -1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(answerkeys::BrowseStep(r.key, r.index, r.total), r.step) << r.key << " " << r.index;
  }
}

TEST(AnswerKeysChoices, SplitDropsEmptyPieces) {
  EXPECT_EQ(answerkeys::SplitChoices("A;C"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(answerkeys::SplitChoices(";A;;"), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(answerkeys::SplitChoices("").empty());
}

TEST(AnswerKeysWifi, ModeKeysAndPresetNames) {
  using answerkeys::ModeKeyAction;
  EXPECT_EQ(answerkeys::DecideModeKey(2, 7), ModeKeyAction::kApplyName);
  EXPECT_EQ(answerkeys::DecideModeKey(2, 8), ModeKeyAction::kEnterSetup);
  EXPECT_EQ(answerkeys::DecideModeKey(2, 1), ModeKeyAction::kNone);
  EXPECT_EQ(answerkeys::DecideModeKey(1, 7), ModeKeyAction::kNone);
  EXPECT_EQ(answerkeys::DecideModeKey(3, 8), ModeKeyAction::kNone);
  EXPECT_EQ(answerkeys::PresetIndexOfName(Utf8ToAnsi("教室1")), 0);
  EXPECT_EQ(answerkeys::PresetIndexOfName(Utf8ToAnsi("教室2")), 1);
  EXPECT_EQ(answerkeys::PresetIndexOfName(Utf8ToAnsi("教室3")), -1);
  EXPECT_EQ(answerkeys::PresetIndexOfName(""), -1);
}

TEST(AnswerKeysWifi, NetworkFrame) {
  struct Row {
    const wchar_t* ssid;
    const wchar_t* password;
    const wchar_t* ip;
    int port;
    const char* frame;
  } rows[] = {
      {L"ab", L"xyz", L"192.168.1.10", 8899,
       "FEFE30000f0000"
       "0601c0a8010a22c30203"
       "6162"
       "78797a"},
      {L"n", L"", L"10.0.0.1", 1, "FEFE30000b000006010a000001000101006e"},
      {L"", L"pw", L"10.0.0.1", 80, ""},
      {L"a", L"", L"10.0.0", 80, ""},
      {L"a", L"", L"10.0.0.256", 80, ""},
      {L"a", L"", L"10.0.0.1", 0, ""},
      {L"a", L"", L"10.0.0.1", 70000, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(answerkeys::BuildNetworkFrame(r.ssid, r.password, r.ip, r.port), r.frame) << r.frame;
  }
}

}  // namespace
