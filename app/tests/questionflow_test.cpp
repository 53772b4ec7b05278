// The answer-card flow and the board keys on the UI thread's side: what the
// members, their answer records, the meeting's questions and the boards' queued
// frames look like after card messages and keys. The answer cards and the mode
// keys are the real ones over the real registry, work server and board sender;
// recognition is a fake that sends nothing, as a link that is down. The test
// thread plays the UI thread and drains the send ring itself (no send thread
// runs).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/answercards.h"
#include "app/boardsender.h"
#include "app/modekeys.h"
#include "app/recognitionrequests.h"
#include "common/serverconfig.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/qztmmsg.h"
#include "common/tminfomanager.h"
#include "common/useranswerinfo.h"
#include "net/meetinginfo.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"
#include "net/workserver.h"
#include "tools/manualexecutor.h"
#include "tools/testworkhub.h"

namespace {

// A queued text frame, read back from its command text.
struct Shown {
  std::uint32_t conn = 0;
  int position = -1;
  std::string text;        // UTF-8
  std::vector<int> marks;  // colour entry indexes
  bool operator==(const Shown&) const = default;
};

Shown ReadFrame(std::uint32_t conn, const std::string& hex) {
  Shown s;
  s.conn = conn;
  const std::vector<std::uint8_t> bytes = HexToBytes(hex);
  if (bytes.size() < 10 || bytes[2] != 0x57) return s;
  const std::size_t n = bytes[7];
  const std::size_t k = bytes[8];
  s.position = bytes[9] & 0x0F;
  s.text = AnsiToUtf8(std::string(bytes.begin() + 10, bytes.begin() + 10 + static_cast<long>(n)));
  for (std::size_t i = 0; i < k; ++i) s.marks.push_back(bytes[10 + n + 3 * i] & 0x7F);
  return s;
}

std::unique_ptr<CQZTMMsg> YesNo(int answer) {
  auto m = std::make_unique<CQZTMYesNoMsg>("y");
  m->m_nAnswer = answer;
  return m;
}

std::unique_ptr<CQZTMMsg> Radio(int answer) {
  auto m = std::make_unique<CQZTMRadioMsg>("r");
  m->m_vecOptions = {"A", "B", "C", "D"};
  m->m_nAnswer = answer;
  return m;
}

std::unique_ptr<CQZTMMsg> Check(std::vector<std::int32_t> marks) {
  auto m = std::make_unique<CQZTMCheckMsg>("c");
  m->m_vecOptions = {"A", "B", "C", "D"};
  m->m_vecAnswers = std::move(marks);
  return m;
}

std::unique_ptr<CQZTMMsg> Input(bool recg) {
  auto m = std::make_unique<CQZTMInputMsg>("i");
  m->m_nBlankCount = 1;
  m->m_vecAnswers = {"42"};
  if (recg) m->m_strText5 = "zh_CN";
  return m;
}

template <class M>
std::unique_ptr<CQZTMMsg> TextQuestion(const std::string& first) {
  auto m = std::make_unique<M>("x");
  m->m_strFirst = first;
  m->m_strSecond = "second";
  m->m_strText1 = "common";
  return m;
}

// The first and second texts of a text question's description.
std::pair<std::string, std::string> Texts(const CTMBasicInfo& info) {
  if (auto* w = dynamic_cast<const CTMWriteInfo*>(&info)) return {w->m_strFirst, w->m_strSecond};
  if (auto* m = dynamic_cast<const CTMMemoryInfo*>(&info)) return {m->m_strFirst, m->m_strSecond};
  if (auto* c = dynamic_cast<const CTMCompInfo*>(&info)) return {c->m_strFirst, c->m_strSecond};
  return {};
}

std::unique_ptr<CQZTMPaperMsg> Card(int action, const std::string& cardId,
                                    const std::vector<std::unique_ptr<CQZTMMsg>>& questions) {
  auto card = std::make_unique<CQZTMPaperMsg>("p");
  card->m_nAction = action;
  card->m_strQuestionId = cardId;
  card->m_strTitle = "t";
  for (const auto& q : questions) card->AppendQuestion(*q);
  return card;
}

template <class... Q>
std::vector<std::unique_ptr<CQZTMMsg>> List(Q... q) {
  std::vector<std::unique_ptr<CQZTMMsg>> out;
  (out.push_back(std::move(q)), ...);
  return out;
}

// Recognition whose link is down: no request is ever sent.
class UnsentRecognition final : public IRecognitionRequests {
 public:
  bool SubmitStrokes(const std::shared_ptr<tagQZBoardInfo>&, const std::string&, const std::string&) override {
    return false;
  }
  const std::string& RecgLanguage() const override { return m_strLanguage; }
  const std::string& RecgParam() const override { return m_strParam; }

 private:
  const std::string m_strLanguage = "zh_CN";
  const std::string m_strParam;
};

class QuestionFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sender.BuildBlankFrames();
    m_b1 = Meetings().BoardOnline(1, "B1", 3, false);
    m_b2 = Meetings().BoardOnline(2, "B2", 3, false);
    ASSERT_TRUE(Meetings().AddMeeting(m_meeting, "lesson", 0, 0));
    Meetings().EnterMembers(m_meeting, 7,
                            {tagUserBoardInfo("M1", "u1", "B1"), tagUserBoardInfo("M1", "u2", "B2"),
                             tagUserBoardInfo("M1", "u3", "B3"), tagUserBoardInfo("", "u4", "B4"),
                             tagUserBoardInfo("M7", "u5", "B5")});
  }

  CMeetingRegistry& Meetings() { return m_workHub.Meetings(); }
  // A copy of the board's member, made under the registry's lock.
  tagUserBoardInfo Member(const std::string& board) { return Meetings().CopyMember(board).value(); }

  void Send(std::unique_ptr<CQZTMPaperMsg> card) { m_cards.HandleQuestionMsg(m_meeting, *card); }
  void Start(std::vector<std::unique_ptr<CQZTMMsg>> questions) { Send(Card(0, "", questions)); }
  // The meeting's records, read under the registry's lock; the descriptions
  // stay until the UI thread (this one) frees them.
  template <typename Fn>
  auto ReadMeeting(Fn fn) {
    decltype(fn(std::declval<const CMeetingInfo&>())) out{};
    Meetings().ReadMeeting(m_meeting, [&](const CMeetingInfo& meeting) { out = fn(meeting); });
    return out;
  }
  CTMBasicInfo* FindQuestion(const std::string& id) {
    return ReadMeeting([&](const CMeetingInfo& m) { return m.FindQuestion(id); });
  }
  CTMBasicInfo* CurrentQuestion() {
    return ReadMeeting([](const CMeetingInfo& m) { return m.GetCurrentQuestion(); });
  }
  CTMBasicInfo* LastQuestion() {
    return ReadMeeting([](const CMeetingInfo& m) { return m.GetLastQuestion(); });
  }
  int QuestionCount() {
    return ReadMeeting([](const CMeetingInfo& m) { return m.QuestionCount(); });
  }
  CTMPaperInfo* RunningCard() { return dynamic_cast<CTMPaperInfo*>(CurrentQuestion()); }
  CTMBasicInfo* Question(const CTMPaperInfo* card, int i) {
    return FindQuestion(card->m_vecQuestionIds.at(static_cast<std::size_t>(i)));
  }
  // The card message a meeting client sends back for a card it was given.
  std::unique_ptr<CQZTMPaperMsg> Echo(int action, const CTMPaperInfo* card) {
    std::vector<std::unique_ptr<CQZTMMsg>> questions;
    for (const std::string& id : card->m_vecQuestionIds) questions.push_back(TMInfoToMsg(*FindQuestion(id), "e"));
    return Card(action, card->m_strId, questions);
  }
  void Key(const std::string& board, int key) { m_cards.HandleAnswerKey(board, key); }

  // Every queued frame since the last call, in queue order.
  std::vector<Shown> Drain() {
    std::vector<Shown> out;
    while (tagSendItem* item = m_sender.Ring().Pop()) out.push_back(ReadFrame(item->m_dwConnID, item->m_strFrame));
    return out;
  }
  std::vector<Shown> DrainFor(std::uint32_t conn) {
    std::vector<Shown> out;
    for (Shown& s : Drain()) {
      if (s.conn == conn) out.push_back(std::move(s));
    }
    return out;
  }

  CServerConfig m_config;
  CManualExecutor m_ui;
  CTestWorkHub m_workHub;
  CWorkServer m_workServer{m_workHub.Meetings(), m_workHub, m_ui, CServerSettings{}};
  CTMInfoManager m_questions;
  CSendTestTable m_tests;  // no send test runs here
  CBoardSender m_sender{[](std::uint32_t, const std::string&) {}, m_ui, Meetings(), m_tests};
  UnsentRecognition m_recg;
  CAnswerCards m_cards{Meetings(), m_workServer, m_questions, m_ui, m_sender, m_recg};
  CModeKeys m_modeKeys{Meetings(), m_ui, m_sender, [this](int number) { return m_config.GetClassPreset(number); }};
  std::shared_ptr<tagQZBoardInfo> m_b1, m_b2;
  const std::string m_meeting = "M1";
};

TEST_F(QuestionFlow, StartPromptsOnlineBoardsAndGivesEveryMemberOneRecord) {
  Start(List(YesNo(0), Radio(2), Input(true)));
  CTMPaperInfo* card = RunningCard();
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->m_vecQuestionIds.size(), 3u);
  EXPECT_EQ(card->m_nStatus, 1);
  const CTMBasicInfo* first = Question(card, 0);
  EXPECT_NE(first->m_strId, "y") << "the hub's own id";
  const std::vector<Shown> expected = {
      {1, 2, "第1/3题\n\n      √    ×", {}}, {1, 1, "【判断题】按[√][×]键", {}},
      {2, 2, "第1/3题\n\n      √    ×", {}}, {2, 1, "【判断题】按[√][×]键", {}},
  };
  EXPECT_EQ(Drain(), expected);
  // B4 and B5 were announced with an empty and another meeting id: members
  // of the meeting that announced them all the same.
  for (const char* b : {"B1", "B2", "B3", "B4", "B5"}) {
    tagUserBoardInfo m = Member(b);
    EXPECT_EQ(m.m_strCurQuestionId, first->m_strId) << b;
    EXPECT_EQ(m.m_mapAnswers.size(), 1u) << b;
    EXPECT_NE(m.FindAnswer(first->m_strId), nullptr) << b;
  }
  EXPECT_FALSE(m_b1->IsRecording()) << "a yes/no question records no strokes";
}

TEST_F(QuestionFlow, FillInWithRecognitionFirstStartsRecording) {
  Start(List(Input(true)));
  EXPECT_TRUE(m_b1->IsRecording());
  EXPECT_TRUE(m_b2->IsRecording());
  const std::vector<Shown> frames = DrainFor(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].text, "【填空题】 按[确认]键识别");
}

TEST_F(QuestionFlow, KeysChooseSubmitRetractAndPage) {
  Start(List(YesNo(0), Radio(2), Input(true)));
  CTMPaperInfo* card = RunningCard();
  Drain();
  Key("B1", 7);
  EXPECT_EQ(DrainFor(1), (std::vector<Shown>{{1, 1, "【判断题】 按[√]键提交", {}},
                                             {1, 2, "第1/3题\n\n      √    ×", {12}}}));
  Key("B1", 7);
  EXPECT_EQ(DrainFor(1), (std::vector<Shown>{{1, 1, "【判断题】 已提交", {}}}));
  EXPECT_EQ(Member("B1").FindAnswer(Question(card, 0)->m_strId)->m_strAnswer, "T");
  EXPECT_EQ(Member("B1").m_strLastAnswer, "T");
  Key("B1", 8);  // retract
  EXPECT_EQ(Member("B1").FindAnswer(Question(card, 0)->m_strId)->m_strAnswer, "");
  Key("B1", 6);  // unanswered: no paging
  EXPECT_EQ(Member("B1").m_strCurQuestionId, Question(card, 0)->m_strId);
  Key("B1", 8);
  Key("B1", 7);
  Drain();
  Key("B1", 6);
  const CTMBasicInfo* second = Question(card, 1);
  EXPECT_EQ(Member("B1").m_strCurQuestionId, second->m_strId);
  EXPECT_NE(Member("B1").FindAnswer(second->m_strId), nullptr);
  EXPECT_TRUE(m_b1->IsRecording());
  EXPECT_EQ(DrainFor(1), (std::vector<Shown>{{1, 2, "第2/3题\n\n  A  B  C  D  ", {}},
                                             {1, 1, "【单选题】 按[A]-[F]键", {}}}));
  Key("B1", 5);  // the new question is unanswered: E is a letter, refused with four options
  EXPECT_EQ(Member("B1").m_strCurQuestionId, second->m_strId);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(QuestionFlow, EndJudgesWithTheUpdatedAnswersAndShowsTheLastQuestionsResult) {
  Start(List(YesNo(0), Radio(2)));
  CTMPaperInfo* card = RunningCard();
  for (int key : {8, 7, 6, 3, 7}) Key("B1", key);  // F, then C on the second question
  for (int key : {7, 7}) Key("B2", key);           // T, stays on the first
  Drain();
  // The teacher corrects the yes/no question in the end message: "no" is right.
  std::vector<std::unique_ptr<CQZTMMsg>> echoed;
  for (const std::string& id : card->m_vecQuestionIds) echoed.push_back(TMInfoToMsg(*FindQuestion(id), "e"));
  static_cast<CQZTMYesNoMsg&>(*echoed[0]).m_nAnswer = 1;
  Send(Card(2, card->m_strId, echoed));
  EXPECT_EQ(card->m_nStatus, 3);
  EXPECT_EQ(CurrentQuestion(), nullptr);
  EXPECT_EQ(LastQuestion(), card);
  tagUserBoardInfo m1 = Member("B1");
  tagUserBoardInfo m2 = Member("B2");
  EXPECT_EQ(m1.FindAnswer(Question(card, 0)->m_strId)->m_nResult, 0);
  EXPECT_EQ(m1.FindAnswer(Question(card, 1)->m_strId)->m_nResult, 0);
  EXPECT_EQ(m2.FindAnswer(Question(card, 0)->m_strId)->m_nResult, 1);
  EXPECT_EQ(m2.FindAnswer(Question(card, 1)->m_strId), nullptr);
  EXPECT_EQ(m1.m_strCurQuestionId, "");
  EXPECT_EQ(m1.m_strLastAnswer, "C");
  EXPECT_EQ(m1.m_nLastResult, 0);
  const std::vector<Shown> frames = Drain();
  ASSERT_EQ(frames.size(), 2u) << "only B1 reached the last question";
  EXPECT_EQ(frames[0].conn, 1u);
  EXPECT_EQ(frames[0].text, "第2/2题\n\n  A  B  C  D  \n答案[√]:C");
  EXPECT_EQ(frames[1].text, "【单选题】 已结束");
}

TEST_F(QuestionFlow, EndOfAnUnknownCardRegistersFreshDescriptionsOnly) {
  Start(List(YesNo(0)));
  CTMPaperInfo* running = RunningCard();
  CTMBasicInfo* old = Question(running, 0);
  Drain();
  const int before = QuestionCount();
  // An end for a card the meeting never had, whose question names one it has.
  std::vector<std::unique_ptr<CQZTMMsg>> questions;
  questions.push_back(TMInfoToMsg(*old, "e"));
  Send(Card(2, "unknown", questions));
  EXPECT_EQ(QuestionCount(), before + 2);
  auto* fresh = dynamic_cast<CTMPaperInfo*>(LastQuestion());
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(fresh, running);
  ASSERT_EQ(fresh->m_vecQuestionIds.size(), 1u);
  EXPECT_NE(fresh->m_vecQuestionIds[0], old->m_strId);
  EXPECT_EQ(FindQuestion(old->m_strId), old);
  EXPECT_EQ(old->m_nIndexInCard, 0);
  EXPECT_EQ(fresh->m_nStatus, 3);
  // Everyone had an empty record for the single question: judged "no answer",
  // and the online boards show its result.
  EXPECT_EQ(Member("B3").FindAnswer(fresh->m_vecQuestionIds[0])->m_nResult, 2);
  const std::vector<Shown> frames = Drain();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3].text, "【判断题】 已结束");
}

TEST_F(QuestionFlow, UpdatesNamingAnotherKindOrTheCardAreSkipped) {
  Start(List(YesNo(0), Radio(2)));
  CTMPaperInfo* card = RunningCard();
  auto* yesNo = dynamic_cast<CTMYesNoInfo*>(Question(card, 0));
  auto* radio = dynamic_cast<CTMRadioInfo*>(Question(card, 1));
  auto wrongKind = Radio(3);
  wrongKind->m_strQuestionId = yesNo->m_strId;
  auto namesCard = YesNo(1);
  namesCard->m_strQuestionId = card->m_strId;
  auto right = Radio(1);
  right->m_strQuestionId = radio->m_strId;
  Send(Card(2, card->m_strId, List(std::move(wrongKind), std::move(namesCard), std::move(right))));
  EXPECT_EQ(yesNo->m_nAnswer, 0);
  EXPECT_EQ(card->m_vecQuestionIds.size(), 2u);
  EXPECT_EQ(card->m_nStatus, 3);
  EXPECT_EQ(radio->m_nAnswer, 1);
}

// The end message's first text is the teacher's correction of a text question:
// it goes into the description's first text, for every text kind alike, and
// nothing else, the second text and the common texts included, changes.
TEST_F(QuestionFlow, EndTakesTheCorrectedTextOfTextQuestions) {
  struct Case {
    const char* what;
    std::unique_ptr<CQZTMMsg> (*make)(const std::string& first);
  };
  const Case cases[] = {
      {"handwriting", &TextQuestion<CQZTMWriteMsg>},
      {"dictation", &TextQuestion<CQZTMMemoryMsg>},
      {"composition", &TextQuestion<CQZTMCompMsg>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(List(c.make("first")));
    CTMPaperInfo* card = RunningCard();
    ASSERT_NE(card, nullptr);
    const std::string id = card->m_vecQuestionIds.at(0);
    const CTMBasicInfo* started = FindQuestion(id);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(Texts(*started), std::make_pair(std::string("first"), std::string("second")));
    auto corrected = c.make("fixed");
    corrected->m_strQuestionId = id;
    corrected->m_strText1 = "other common";
    Send(Card(2, card->m_strId, List(std::move(corrected))));
    ASSERT_EQ(card->m_nStatus, 3);
    const CTMBasicInfo* info = FindQuestion(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Texts(*info), std::make_pair(std::string("fixed"), std::string("second")));
    EXPECT_EQ(info->m_strText1, "common");
    Drain();
  }
}

TEST_F(QuestionFlow, OutOfRangeAnswersAreJudgedWithoutReadingPastThem) {
  Start(List(Radio(2), Check({1, 0, 1, 0})));
  CTMPaperInfo* card = RunningCard();
  for (int key : {2, 7, 6, 1, 3, 7}) Key("B1", key);
  auto radio = Radio(99);
  radio->m_strQuestionId = Question(card, 0)->m_strId;
  auto check = Check({1});
  check->m_strQuestionId = Question(card, 1)->m_strId;
  Send(Card(2, card->m_strId, List(std::move(radio), std::move(check))));
  tagUserBoardInfo m = Member("B1");
  EXPECT_EQ(m.FindAnswer(Question(card, 0)->m_strId)->m_nResult, 1);
  EXPECT_EQ(m.FindAnswer(Question(card, 1)->m_strId)->m_nResult, 1);
}

TEST_F(QuestionFlow, AbortBlanksTheBoardsAndStopsRecording) {
  Start(List(Input(true)));
  CTMPaperInfo* card = RunningCard();
  m_b1->MarkSubmitted();  // a recognition request is out
  Drain();
  Send(Echo(3, card));
  EXPECT_EQ(card->m_nStatus, 4);
  EXPECT_FALSE(m_b1->IsRecording());
  EXPECT_FALSE(m_b1->IsWaiting()) << "a late result must not reopen the question";
  EXPECT_EQ(Member("B1").m_strCurQuestionId, "");
  const std::vector<Shown> expected = {{1, 0, "", {}}, {1, 1, "", {}}, {2, 0, "", {}}, {2, 1, "", {}}};
  EXPECT_EQ(Drain(), expected);
}

TEST_F(QuestionFlow, EndStopsRecordingToo) {
  Start(List(Input(true)));
  m_b2->MarkSubmitted();
  Send(Echo(2, RunningCard()));
  EXPECT_FALSE(m_b2->IsRecording());
  EXPECT_FALSE(m_b2->IsWaiting());
}

// An end resent for a closed card judges it again with the message's answers,
// an abort closes it again, and an end of an older card closes that card: the
// running card stays current and the members stay on its question.
TEST_F(QuestionFlow, EndsOfClosedOrOlderCardsLeaveTheRunningCardAlone) {
  Start(List(YesNo(0)));
  CTMPaperInfo* first = RunningCard();
  const std::string q1 = Question(first, 0)->m_strId;
  for (int key : {7, 7}) Key("B1", key);  // T
  Send(Echo(2, first));
  EXPECT_EQ(Member("B1").FindAnswer(q1)->m_nResult, 0);
  Start(List(Radio(1)));
  CTMPaperInfo* second = RunningCard();
  ASSERT_NE(second, first);
  const std::string q2 = Question(second, 0)->m_strId;
  Drain();

  // The teacher corrects the first card's key: "no" is right.
  std::vector<std::unique_ptr<CQZTMMsg>> corrected;
  corrected.push_back(TMInfoToMsg(*Question(first, 0), "e"));
  static_cast<CQZTMYesNoMsg&>(*corrected[0]).m_nAnswer = 1;
  Send(Card(2, first->m_strId, corrected));
  EXPECT_EQ(Member("B1").FindAnswer(q1)->m_nResult, 1);
  EXPECT_EQ(first->m_nStatus, 3);
  Send(Echo(3, first));
  EXPECT_EQ(first->m_nStatus, 4);
  EXPECT_EQ(RunningCard(), second);
  for (const char* board : {"B1", "B2", "B3"}) EXPECT_EQ(Member(board).m_strCurQuestionId, q2) << board;

  // A third card starts while the second still runs; the second's end closes
  // the second only.
  Start(List(YesNo(1)));
  CTMPaperInfo* third = RunningCard();
  ASSERT_NE(third, second);
  Drain();
  Send(Echo(2, second));
  EXPECT_EQ(second->m_nStatus, 3);
  EXPECT_EQ(Question(second, 0)->m_nStatus, 3);
  EXPECT_EQ(Member("B1").FindAnswer(q2)->m_nResult, 2) << "judged: nothing answered";
  EXPECT_EQ(RunningCard(), third);
  EXPECT_EQ(third->m_nStatus, 1);
  EXPECT_EQ(Member("B1").m_strCurQuestionId, Question(third, 0)->m_strId);
  EXPECT_TRUE(Drain().empty()) << "the boards stay on the running card";
}

// The message's question list is judged; one naming a question the card does
// not hold makes the card's own list count.
TEST_F(QuestionFlow, EndJudgesTheCarriedQuestionsUnlessOneIsForeign) {
  Start(List(YesNo(0), Radio(2)));
  CTMPaperInfo* card = RunningCard();
  Drain();
  // Only the yes/no question: it is the card's last for this end and is shown.
  std::vector<std::unique_ptr<CQZTMMsg>> carried;
  carried.push_back(TMInfoToMsg(*Question(card, 0), "e"));
  Send(Card(2, card->m_strId, carried));
  EXPECT_EQ(Question(card, 0)->m_nStatus, 3);
  EXPECT_EQ(Question(card, 1)->m_nStatus, 1) << "not carried";
  const std::vector<Shown> frames = DrainFor(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].text, "【判断题】 已结束");
  // A foreign question id: the whole card is judged.
  auto foreign = YesNo(0);
  foreign->m_strQuestionId = "not-on-the-card";
  std::vector<std::unique_ptr<CQZTMMsg>> mixed;
  mixed.push_back(TMInfoToMsg(*Question(card, 0), "e"));
  mixed.push_back(std::move(foreign));
  Send(Card(2, card->m_strId, mixed));
  EXPECT_EQ(Question(card, 1)->m_nStatus, 3);
  EXPECT_EQ(FindQuestion("not-on-the-card"), nullptr);
}

TEST_F(QuestionFlow, PagingThroughAnEndedCard) {
  Start(List(YesNo(0), Radio(2), YesNo(1)));
  CTMPaperInfo* card = RunningCard();
  for (int key : {7, 7, 6, 3, 7}) Key("B1", key);  // T, then C; never reaches the third
  Send(Echo(2, card));
  Drain();
  Key("B1", 5);
  std::vector<Shown> frames = DrainFor(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].text, "【判断题】 已结束");
  Key("B1", 5);  // already on the first
  EXPECT_TRUE(Drain().empty());
  Key("B1", 6);
  frames = DrainFor(1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].text, "【单选题】 已结束");
  Key("B1", 6);  // no record for the third question
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Member("B1").m_strBrowseQuestionId, Question(card, 1)->m_strId);
}

TEST_F(QuestionFlow, StartWithoutAnyUsableQuestionRegistersNothing) {
  auto bad = Radio(7);  // refused by the factory: index beyond the options
  Start(List(std::move(bad)));
  EXPECT_EQ(QuestionCount(), 0);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(QuestionFlow, WifiNameDialogue) {
  m_modeKeys.ShowRecognizedWifiName(m_b1, "B1", 2, "x");
  EXPECT_EQ(Member("B1").m_nInputMode, 0) << "only task number 1 names the Wi-Fi";
  m_modeKeys.ShowRecognizedWifiName(m_b1, "B1", 1, Utf8ToAnsi("教室9"));
  EXPECT_EQ(Member("B1").m_nInputMode, 2);
  EXPECT_EQ(DrainFor(1), (std::vector<Shown>{{1, 0, "教室9", {}}, {1, 1, "【设置Wifi】按[确认]键切换", {}}}));
  m_modeKeys.HandleModeKey("B1", 8);
  EXPECT_EQ(Member("B1").m_nInputMode, 1);
  EXPECT_EQ(DrainFor(1), (std::vector<Shown>{{1, 0, " 请手写输入Wifi名称", {}},
                                             {1, 1, "【设置Wifi】按[确认]键识别", {}}}));
  m_modeKeys.HandleModeKey("B1", 7);  // mode 1: nothing
  EXPECT_TRUE(Drain().empty());
  m_modeKeys.ShowRecognizedWifiName(m_b1, "B1", 1, Utf8ToAnsi("教室9"));
  Drain();
  m_modeKeys.HandleModeKey("B1", 7);
  EXPECT_EQ(Member("B1").m_nInputMode, 0);
  EXPECT_EQ(Member("B1").m_strRecgText, "");
  EXPECT_EQ(Drain(), (std::vector<Shown>{{1, 0, "", {}}, {1, 1, "", {}}}));
}

TEST_F(QuestionFlow, SubjectListTakesNoKeys) {
  m_modeKeys.ShowSubjectChoice(m_b2, "B2");
  EXPECT_EQ(Member("B2").m_nInputMode, 3);
  EXPECT_EQ(Drain(), (std::vector<Shown>{
                         {2, 0, "【A】数学    【B】英语\n【C】语文    【D】科学\n【E】历史    【F】政治", {}},
                         {2, 1, "【选择学科】按[A]-[F]键", {}}}));
  for (int key = 1; key <= 8; ++key) m_modeKeys.HandleModeKey("B2", key);
  EXPECT_EQ(Member("B2").m_nInputMode, 3);
  EXPECT_TRUE(Drain().empty());
}

}  // namespace
