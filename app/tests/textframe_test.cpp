// Board text frames and the question texts: exact frames, the frame limits, and
// tables of prompts, answer states and results per question kind.
#include "app/textframe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/tmbasicinfo.h"

namespace {

using namespace textframe;

struct Entry {
  int index;
  bool background;
  unsigned colour;
  bool operator==(const Entry&) const = default;
};

// A frame read back the way a board reads it; `ok` false for any inconsistency.
struct Decoded {
  bool ok = false;
  int display = -1;
  std::string text;  // UTF-8
  std::vector<Entry> entries;
};

Decoded Decode(const std::string& frame) {
  Decoded d;
  const std::vector<std::uint8_t> bytes = HexToBytes(frame);
  if (bytes.size() < 10 || bytes[0] != 0xFE || bytes[1] != 0xFE || bytes[2] != 0x57) return d;
  const std::size_t payload = (bytes[3] << 8) | bytes[4];
  const std::size_t n = bytes[7], k = bytes[8];
  if (bytes[5] != 0 || bytes[6] != 0 || payload != 3 + n + 3 * k || bytes.size() != 7 + payload) return d;
  d.display = bytes[9];
  d.text = AnsiToUtf8(std::string(bytes.begin() + 10, bytes.begin() + 10 + static_cast<long>(n)));
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint8_t* e = &bytes[10 + n + 3 * i];
    d.entries.push_back({e[0] & 0x7F, (e[0] & 0x80) != 0, static_cast<unsigned>((e[1] << 8) | e[2])});
  }
  d.ok = true;
  return d;
}

std::string Gbk(const std::string& utf8) { return Utf8ToAnsi(utf8); }

// ---- BuildTextFrame ------------------------------------------------------------

TEST(BuildTextFrame, ComposesTheDocumentedFrames) {
  auto msg = [](int pos, int font, std::string text, std::vector<tagMsgColorOption> colours) {
    CJWPushMsg m;
    m.m_nPosition = pos;
    m.m_nFontFlag = font;
    m.m_strText = std::move(text);
    m.m_vecColors = std::move(colours);
    return m;
  };
  struct Case {
    const char* what;
    CJWPushMsg msg;
    std::string frame;
  } cases[] = {
      {"empty text, bottom line, large font", msg(1, 0, "", {}), "FEFE5700030000000081"},
      {"blank frame of the middle area", msg(0, 0, "", {}), "FEFE5700030000000080"},
      {"two characters, top line, small font", msg(2, 1, "ab", {}), "FEFE57000500000200026162"},
      {"background entry sets bit 7", msg(0, 0, "abc", {{3, 1, 0x8410}}), "FEFE5700090000030180616263838410"},
      {"foreground entry", msg(0, 0, "abc", {{3, 0, 0x8410}}), "FEFE5700090000030180616263038410"},
      {"GBK bytes in lower case", msg(1, 0, Gbk("√中"), {}), "FEFE57000700000400" "81a1ccd6d0"},
      {"background flag other than 1 is foreground", msg(0, 0, "a", {{1, 2, 0x07E0}}),
       "FEFE57000700000101806101" "07E0"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildTextFrame(c.msg), c.frame) << c.what;
}

TEST(BuildTextFrame, KeepsEveryFrameWithinItsFields) {
  const std::string zhong = Gbk("中");  // two bytes
  std::string straddling(253, 'x');
  straddling += zhong + zhong;  // 257 bytes; the second character would end at byte 257
  std::vector<tagMsgColorOption> many(300, tagMsgColorOption{5, 0, 0xF800});
  struct Case {
    const char* what;
    int position;
    std::string text;
    std::vector<tagMsgColorOption> colours;
    std::size_t textBytes;
    std::vector<Entry> entries;  // checked when not too many to list
    std::size_t entryCount;
  } cases[] = {
      {"ASCII text cut to 255 bytes", 0, std::string(300, 'a'), {}, 255, {}, 0},
      {"cut before a double-byte character", 0, straddling, {}, 255, {}, 0},
      {"exactly 255 bytes kept", 0, std::string(253, 'x') + zhong, {}, 255, {}, 0},
      {"indexes outside 0..127 dropped", 2, "abc", {{-1, 0, 1}, {128, 1, 2}, {127, 1, 3}, {0, 0, 4}}, 3,
       {{127, true, 3}, {0, false, 4}}, 2},
      {"colour keeps 16 bits", 2, "a", {{1, 0, 0x1234F800}}, 1, {{1, false, 0xF800}}, 1},
      {"at most 255 entries", 9, "abcdef", many, 6, {}, 255},
  };
  for (const auto& c : cases) {
    CJWPushMsg m;
    m.m_nPosition = c.position;
    m.m_strText = c.text;
    m.m_vecColors = c.colours;
    const Decoded d = Decode(BuildTextFrame(m));
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.display, 0x80 | c.position) << c.what;
    EXPECT_EQ(Utf8ToAnsi(d.text).size(), c.textBytes) << c.what;
    EXPECT_EQ(d.entries.size(), c.entryCount) << c.what;
    if (!c.entries.empty()) {
      EXPECT_EQ(d.entries, c.entries) << c.what;
    }
  }
  EXPECT_EQ(CutGbk(straddling, 255), std::string(253, 'x') + zhong);
}

TEST(BuildTextFrame, APositionOutside0To9GivesNoFrame) {
  for (int position : {-1, 10, 255}) {
    CJWPushMsg m;
    m.m_nPosition = position;
    m.m_strText = "hi";
    EXPECT_EQ(BuildTextFrame(m), "") << position;
  }
}

// ---- Question texts ------------------------------------------------------------

std::shared_ptr<CTMBasicInfo> YesNo(int answer, int index = 0) {
  auto q = std::make_shared<CTMYesNoInfo>("q0");
  q->m_nAnswer = answer;
  q->m_nIndexInCard = index;
  return q;
}
std::shared_ptr<CTMBasicInfo> Radio(int answer, int index = 0) {
  auto q = std::make_shared<CTMRadioInfo>("q1");
  q->m_vecOptions = {"A", "B", "C", "D"};
  q->m_nAnswer = answer;
  q->m_nIndexInCard = index;
  return q;
}
std::shared_ptr<CTMBasicInfo> Check(std::vector<int> marks, int index = 0) {
  auto q = std::make_shared<CTMCheckInfo>("q2");
  q->m_vecOptions = {"A", "B", "C", "D"};
  q->m_vecAnswers.assign(marks.begin(), marks.end());
  q->m_nIndexInCard = index;
  return q;
}
std::shared_ptr<CTMBasicInfo> Input(bool recg, std::vector<std::string> answers = {}) {
  auto q = std::make_shared<CTMInputInfo>("q3");
  if (recg) q->m_strText5 = "zh_CN";
  q->m_vecAnswers = std::move(answers);
  return q;
}
std::shared_ptr<CTMBasicInfo> Listen(std::vector<std::string> answers) {
  auto q = std::make_shared<CTMListenInfo>("q5");
  q->m_vecAnswers = std::move(answers);
  return q;
}
std::shared_ptr<CTMBasicInfo> Kind(int kind) {
  switch (kind) {
    case 4: return std::make_shared<CTMWriteInfo>("q4");
    case 6: return std::make_shared<CTMMemoryInfo>("q6");
    default: return std::make_shared<CTMCompInfo>("q7");
  }
}

constexpr unsigned kG = 0x8410, kGr = 0x07E0, kR = 0xF800;

void ExpectFrame(const std::string& frame, int position, const std::string& text, const std::vector<Entry>& entries,
                 const char* what) {
  const Decoded d = Decode(frame);
  ASSERT_TRUE(d.ok) << what << ": " << frame;
  EXPECT_EQ(d.display, 0x80 | position) << what;
  EXPECT_EQ(d.text, text) << what;
  EXPECT_EQ(d.entries, entries) << what;
}

TEST(QuestionPrompt, AnnouncesEachKind) {
  struct Case {
    const char* what;
    std::shared_ptr<CTMBasicInfo> q;
    int total;
    std::string body;
    std::string header;
  } cases[] = {
      {"yes/no alone", YesNo(0), 1, "\n\n      √    ×", "【判断题】按[√][×]键"},
      {"yes/no second of five", YesNo(0, 1), 5, "第2/5题\n\n      √    ×", "【判断题】按[√][×]键"},
      {"single choice", Radio(1), 1, "\n\n  A  B  C  D  ", "【单选题】 按[A]-[F]键"},
      {"multiple choice tenth of twelve", Check({1, 0, 1, 0}, 9), 12, "第10/12题\n\n  A  B  C  D  ",
       "【多选题】 按[A]-[F]键"},
      {"fill-in with recognition", Input(true), 1, "\n\n   请手写输入内容", "【填空题】 按[确认]键识别"},
      {"fill-in without recognition", Input(false), 1, "\n\n   请手写输入内容", "【填空题】 按[√]键提交"},
      {"listening clears both areas", Listen({"x"}), 1, "", ""},
      {"composition in a card shows the counter", Kind(7), 3, "第0/3题", ""},
  };
  for (const auto& c : cases) {
    std::string body = "old", header = "old";
    BuildQuestionPrompt(c.q.get(), c.total, body, header);
    ExpectFrame(body, kPosTop, c.body, {}, c.what);
    ExpectFrame(header, kPosBottom, c.header, {}, c.what);
  }
  std::string body = "kept", header = "kept";
  BuildQuestionPrompt(nullptr, 1, body, header);
  BuildQuestionPrompt(YesNo(0).get(), 0, body, header);
  EXPECT_EQ(body + header, "keptkept");
}

TEST(QuestionPrompt, YesNoFramesAreExactGbk) {
  std::string body, header;
  BuildQuestionPrompt(YesNo(0, 1).get(), 5, body, header);
  EXPECT_EQ(body, "FEFE57001a00001700" "82" "b5da322f35cce2" "0a0a202020202020a1cc20202020a1c1");
  std::string stateBody, stateHeader;
  BuildAnswerState(YesNo(0).get(), "T", "", -1, false, 1, stateBody, stateHeader);
  EXPECT_EQ(stateHeader, "FEFE57001400001100" "81" "a1bec5d0b6cfcce2a1bf20d2d1cce1bdbb");
  EXPECT_EQ(stateBody, "FEFE57001600001001" "82" "0a0a202020202020a1cc20202020a1c1" "878410");
}

TEST(AnswerState, ShowsTheChosenKeysWhileRunningAndTheJudgementAfterTheEnd) {
  struct Case {
    const char* what;
    std::shared_ptr<CTMBasicInfo> q;
    std::string answer, right;
    int result;
    bool ended;
    int total;
    std::string body;
    std::vector<Entry> entries;
    std::string header;
  } cases[] = {
      {"yes/no T running", YesNo(0), "T", "", -1, false, 1, "\n\n      √    ×", {{7, true, kG}}, "【判断题】 已提交"},
      {"yes/no T running, second of five", YesNo(0, 1), "T", "", -1, false, 5, "第2/5题\n\n      √    ×",
       {{12, true, kG}}, "【判断题】 已提交"},
      {"yes/no F running", YesNo(0), "F", "", -1, false, 1, "\n\n      √    ×", {{12, true, kG}}, "【判断题】 已提交"},
      {"yes/no ended right", YesNo(0), "T", "T", 0, true, 1, "\n\n      √    ×\n答案[√]:T", {{7, false, kGr}},
       "【判断题】 已结束"},
      {"yes/no ended before judging", YesNo(0), "F", "T", -1, true, 1, "\n\n      √    ×\n\n答案:T",
       {{12, false, kR}}, "【判断题】 已结束"},
      {"single choice running", Radio(1), "B", "", -1, false, 1, "\n\n  A  B  C  D  ", {{6, true, kG}},
       "【单选题】 已提交"},
      {"single choice ended wrong", Radio(1), "C", "B", 1, true, 1, "\n\n  A  B  C  D  \n答案[×]:B",
       {{9, false, kR}}, "【单选题】 已结束"},
      {"multiple choice running", Check({1, 0, 1, 0}), "A;D", "", -1, false, 1, "\n\n  A  B  C  D  ",
       {{3, true, kG}, {12, true, kG}}, "【多选题】 已提交"},
      {"multiple choice ended: right options green, others red", Check({1, 0, 2}), "A;B;C", "A;C", 1, true, 1,
       "\n\n  A  B  C  D  \n答案[×]:A;C", {{3, false, kGr}, {6, false, kR}, {9, false, kGr}}, "【多选题】 已结束"},
      {"fill-in running", Input(true), "abc", "", -1, false, 1, "\n\n答案:\nabc", {}, "【填空题】 已提交"},
      {"fill-in ended right", Input(true), "abc", "abc", 0, true, 1, "\n\n答案[√]:\nabc", {}, "【填空题】 已结束"},
      {"fill-in ended before judging", Input(true), "abc", "xyz", -1, true, 1, "\n\n答案:\nxyz", {},
       "【填空题】 已结束"},
      {"handwriting shows nothing", Kind(4), "x", "", -1, false, 1, "", {}, ""},
  };
  for (const auto& c : cases) {
    std::string body, header;
    BuildAnswerState(c.q.get(), c.answer, c.right, c.result, c.ended, c.total, body, header);
    ExpectFrame(body, kPosTop, c.body, c.entries, c.what);
    ExpectFrame(header, kPosBottom, c.header, {}, c.what);
  }
}

TEST(QuestionResult, JudgesEachKindAndBuildsItsFrames) {
  struct Case {
    const char* what;
    std::shared_ptr<CTMBasicInfo> q;
    std::string answer;
    int total;
    int result;
    std::string right;  // the record's right answer afterwards (starts "old")
    std::string body;   // "" when no body frame
    std::vector<Entry> entries;
    std::string header;  // "" when no header frame
  } cases[] = {
      {"yes/no right", YesNo(0), "T", 1, 0, "T", "\n\n      √    ×\n答案[√]:T", {{7, false, kGr}}, "【判断题】 已结束"},
      {"yes/no wrong in a card", YesNo(1, 2), "T", 3, 1, "F", "第3/3题\n\n      √    ×\n答案[×]:F",
       {{12, false, kR}}, "【判断题】 已结束"},
      {"yes/no unanswered", YesNo(0), "", 1, 2, "old", "\n\n      √    ×\n答案[×]:", {}, "【判断题】 已结束"},
      {"yes/no stored answer 2: every answer wrong", YesNo(2), "T", 1, 1, "", "\n\n      √    ×\n答案[×]:",
       {{7, false, kR}}, "【判断题】 已结束"},
      {"yes/no stored answer -1 names no letter", YesNo(-1), "F", 1, 1, "", "\n\n      √    ×\n答案[×]:",
       {{12, false, kR}}, "【判断题】 已结束"},
      {"single choice right", Radio(2), "C", 1, 0, "C", "\n\n  A  B  C  D  \n答案[√]:C", {{9, false, kGr}},
       "【单选题】 已结束"},
      {"single choice unanswered still shows the answer", Radio(2), "", 1, 2, "old",
       "\n\n  A  B  C  D  \n答案[×]:C", {}, "【单选题】 已结束"},
      {"single choice answer index past F has no letter", Radio(6), "A", 1, 1, "", "\n\n  A  B  C  D  \n答案[×]:",
       {{3, false, kR}}, "【单选题】 已结束"},
      {"multiple choice right", Check({1, 0, 1, 0}), "A;C", 1, 0, "A;C", "\n\n  A  B  C  D  \n答案[√]:A;C",
       {{3, false, kGr}, {9, false, kGr}}, "【多选题】 已结束"},
      {"multiple choice marks of 2 count as right", Check({2, 0, 1, 0}), "A;C", 1, 0, "A;C",
       "\n\n  A  B  C  D  \n答案[√]:A;C", {{3, false, kGr}, {9, false, kGr}}, "【多选题】 已结束"},
      {"multiple choice missing marks count as 0", Check({0, 1}), "B;D", 1, 1, "B",
       "\n\n  A  B  C  D  \n答案[×]:B", {{6, false, kGr}, {12, false, kR}}, "【多选题】 已结束"},
      {"multiple choice unanswered", Check({1, 0, 1, 0}), "", 1, 2, "old", "\n\n  A  B  C  D  \n答案[×]:", {},
       "【多选题】 已结束"},
      {"fill-in with recognition right", Input(true, {"x", "", "y"}), "x;y", 4, 0, "x;y", "\n答案[√]:\nx;y", {},
       "【填空题】 已结束"},
      {"fill-in with recognition wrong", Input(true, {"x"}), "z", 1, 1, "x", "\n答案[×]:\nx", {},
       "【填空题】 已结束"},
      {"fill-in without recognition is not judged", Input(false, {"x"}), "x", 1, 2, "old", "", {},
       "【填空题】 已结束"},
      {"handwriting answered", Kind(4), "text", 1, 3, "old", "", {}, ""},
      {"dictation unanswered", Kind(6), "", 1, 2, "old", "", {}, ""},
      {"composition answered", Kind(7), "t", 1, 3, "old", "", {}, ""},
      {"listening right", Listen({"a", "", "b"}), "a;b", 1, 0, "old", "", {}, ""},
      {"listening wrong", Listen({"a"}), "b", 1, 1, "old", "", {}, ""},
  };
  for (const auto& c : cases) {
    std::string right = "old", body = "stale", header = "stale";
    int result = -1;
    JudgeQuestionResult(c.q.get(), c.answer, right, result, c.total, true, body, header);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
    if (c.body.empty()) {
      EXPECT_EQ(body, "") << c.what;
    } else {
      ExpectFrame(body, kPosTop, c.body, c.entries, c.what);
    }
    if (c.header.empty()) {
      EXPECT_EQ(header, "") << c.what;
    } else {
      ExpectFrame(header, kPosBottom, c.header, {}, c.what);
    }
    // Without the show flag the same judgement, and the strings stay.
    std::string right2 = "old", body2 = "kept", header2 = "kept";
    int result2 = -1;
    JudgeQuestionResult(c.q.get(), c.answer, right2, result2, c.total, false, body2, header2);
    EXPECT_EQ(result2, c.result) << c.what;
    EXPECT_EQ(right2, c.right) << c.what;
    EXPECT_EQ(body2 + header2, "keptkept") << c.what;
  }
}

TEST(QuestionResult, ANullQuestionChangesNothing) {
  std::string right = "R", body = "B", header = "H";
  int result = -1;
  JudgeQuestionResult(nullptr, "A", right, result, 1, true, body, header);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(right + body + header, "RBH");
}

}  // namespace
