#include "net/meetinginfo.h"

#include <gtest/gtest.h>

#include "common/jwmsg.h"

// Only the meeting registry reaches a meeting's member list and writes its
// fields; this reaches them the same way to test the record's own rules.
class CMeetingInfoTestAccess {
 public:
  static bool AddMember(CMeetingInfo& m, tagUserBoardInfo* member) { return m.AddMember(member); }
  static tagUserBoardInfo* FindMember(const CMeetingInfo& m, const std::string& key) { return m.FindMember(key); }
  static bool RemoveMember(CMeetingInfo& m, tagUserBoardInfo* member) { return m.RemoveMember(member); }
  static std::size_t ListedCount(const CMeetingInfo& m) { return m.m_vecMembers.size(); }
  static void SetKeyText(CMeetingInfo& m, const std::string& text) { m.m_strKeyText = text; }
  static void SetOwner(CMeetingInfo& m, std::uint32_t connId) { m.m_dwOwnerConnId = connId; }
};

namespace {

std::unique_ptr<CTMBasicInfo> Q(const std::string& id) {
  auto q = std::make_unique<CTMRadioInfo>(id);
  return q;
}

std::vector<std::unique_ptr<CTMBasicInfo>> Subs(std::initializer_list<const char*> ids) {
  std::vector<std::unique_ptr<CTMBasicInfo>> out;
  for (const char* id : ids) out.push_back(id ? Q(id) : nullptr);
  return out;
}

// A description that counts its release hook and its destruction, to show
// each question is freed exactly once.
struct Counters {
  int released = 0;
  int destroyed = 0;
};
class CountedInfo : public CTMBasicInfo {
 public:
  CountedInfo(std::string id, Counters& c) : CTMBasicInfo(std::move(id)), m_c(c) {}
  ~CountedInfo() override { ++m_c.destroyed; }
  void ReleaseData() override { ++m_c.released; }

 private:
  Counters& m_c;
};

TEST(MeetingInfoQuestions, NewMeetingHasNoQuestions) {
  CMeetingInfo m("m1");
  EXPECT_EQ(m.GetCurrentQuestion(), nullptr);
  EXPECT_EQ(m.GetLastQuestion(), nullptr);
  EXPECT_EQ(m.GetQuestionAt(0), nullptr);
  EXPECT_EQ(m.GetQuestionAt(-1), nullptr);
  EXPECT_EQ(m.AddQuestionGroup(nullptr, Subs({"x"})), -1);
  EXPECT_EQ(m.QuestionCount(), 0);
  EXPECT_EQ(m.QuestionSeq(), -1);
}

TEST(MeetingInfoQuestions, GroupsTakeSequencesAndIndexes) {
  CMeetingInfo m("m1");
  EXPECT_EQ(m.AddQuestionGroup(Q("p1"), Subs({"a", nullptr, "c"})), 0);

  struct Case {
    int seq;
    const char* id;
    int indexInCard;
  } const cases[] = {{0, "p1", -1}, {1, "a", 0}, {2, "c", 2}};
  for (const Case& c : cases) {
    CTMBasicInfo* q = m.GetQuestionAt(c.seq);
    ASSERT_NE(q, nullptr) << c.seq;
    EXPECT_EQ(q->m_strId, c.id);
    EXPECT_EQ(q->m_nNumber, c.seq);
    EXPECT_EQ(q->m_nIndexInCard, c.indexInCard) << c.id;
    EXPECT_EQ(q->m_nStatus, 1);
    EXPECT_EQ(q->m_nStartTime, q->m_nUpdateTime);
    EXPECT_EQ(m.FindQuestion(c.id), q);
  }
  EXPECT_EQ(m.GetQuestionAt(3), nullptr);
  EXPECT_EQ(m.GetCurrentQuestion()->m_strId, "p1");
  EXPECT_EQ(m.CurrentType(), 1);

  // The next group's main question takes the next sequence and is last started.
  EXPECT_EQ(m.AddQuestionGroup(Q("p2"), {}), 3);
  EXPECT_EQ(m.GetLastQuestion()->m_strId, "p2");
  EXPECT_EQ(m.GetCurrentQuestion()->m_strId, "p2");
  ASSERT_EQ(m.MainQuestions().size(), 2u);
  EXPECT_EQ(m.MainQuestions()[1]->m_strId, "p2");
}

TEST(MeetingInfoQuestions, EndAndAbortKeepTheLastGroup) {
  struct Case {
    bool abort;
    int state;
  } const cases[] = {{false, 3}, {true, 4}};
  for (const Case& c : cases) {
    CMeetingInfo m("m1");
    m.AddQuestionGroup(Q("p"), Subs({"a", "b"}));
    CTMBasicInfo* main = m.FindQuestion("p");
    std::vector<CTMBasicInfo*> subs{m.FindQuestion("a"), nullptr, m.FindQuestion("b")};
    if (c.abort) {
      m.AbortQuestionGroup(main, subs);
    } else {
      m.EndQuestionGroup(main, subs);
    }
    EXPECT_EQ(m.GetCurrentQuestion(), nullptr);
    EXPECT_EQ(m.CurrentType(), -1);
    ASSERT_EQ(m.GetLastQuestion(), main);
    for (const char* id : {"p", "a", "b"}) EXPECT_EQ(m.FindQuestion(id)->m_nStatus, c.state) << id;
  }
}

TEST(MeetingInfoQuestions, RepeatedIdReplacesTheLookupOnly) {
  CMeetingInfo m("m1");
  m.AddQuestionGroup(Q("p"), Subs({"same", "same"}));
  EXPECT_EQ(m.QuestionCount(), 3);
  EXPECT_EQ(m.FindQuestion("same"), m.GetQuestionAt(2));
}

TEST(MeetingInfoQuestions, ClearFreesEachQuestionOnceAndKeepsCounters) {
  Counters counters;
  {
    CMeetingInfo m("m1");
    std::vector<std::unique_ptr<CTMBasicInfo>> subs;
    subs.push_back(std::make_unique<CountedInfo>("a", counters));
    m.AddQuestionGroup(std::make_unique<CountedInfo>("p", counters), std::move(subs));
    CMeetingInfoTestAccess::SetKeyText(m, "k");
    m.Clear();
    EXPECT_EQ(counters.released, 2);
    EXPECT_EQ(counters.destroyed, 2);
    EXPECT_EQ(m.FindQuestion("p"), nullptr);
    EXPECT_EQ(m.GetLastQuestion(), nullptr);
    EXPECT_EQ(m.QuestionSeq(), 1);
    EXPECT_EQ(m.KeyText(), "k");
  }
  EXPECT_EQ(counters.destroyed, 2);  // the destructor frees nothing twice
}

TEST(MeetingInfoClients, RemoveTakesOnlyTheFirstEntry) {
  CMeetingInfo m("m1");
  m.AddMeetingClient(5);
  m.AddMeetingClient(5);
  m.AddDataClient(7);
  m.RemoveMeetingClient(5);
  EXPECT_TRUE(m.HasMeetingClient(5));
  m.RemoveMeetingClient(5);
  EXPECT_FALSE(m.HasMeetingClient(5));
  m.RemoveDataClient(8);
  EXPECT_TRUE(m.HasDataClient(7));
  m.RemoveDataClient(7);
  EXPECT_FALSE(m.HasDataClient(7));
  EXPECT_FALSE(m.HasOwner());
  CMeetingInfoTestAccess::SetOwner(m, 5);
  EXPECT_TRUE(m.HasOwner());
}

}  // namespace

namespace {

using Access = CMeetingInfoTestAccess;

TEST(MeetingInfoMembers, AddFindRemove) {
  CMeetingInfo m("m1");
  tagUserBoardInfo a("m1", "u1", "B1");
  tagUserBoardInfo b("m1", "u2", "B1");  // same board key: replaces a's entry
  EXPECT_FALSE(Access::AddMember(m, nullptr));
  EXPECT_TRUE(Access::AddMember(m, &a));
  EXPECT_TRUE(Access::AddMember(m, &b));
  EXPECT_EQ(Access::FindMember(m, "B1"), &b);
  EXPECT_EQ(Access::ListedCount(m), 2u);
  // Removing a erases the map entry under its key even though it maps to b.
  EXPECT_TRUE(Access::RemoveMember(m, &a));
  EXPECT_EQ(Access::FindMember(m, "B1"), nullptr);
  EXPECT_EQ(Access::ListedCount(m), 1u);
  EXPECT_FALSE(Access::RemoveMember(m, &b));
  EXPECT_EQ(Access::ListedCount(m), 0u);
  EXPECT_FALSE(Access::RemoveMember(m, nullptr));
}

TEST(MeetingInfoMembers, ClearEmptiesTheListAndItsIndex) {
  CMeetingInfo m("m1");
  tagUserBoardInfo a("m1", "u1", "B1");
  ASSERT_TRUE(Access::AddMember(m, &a));
  m.Clear();
  EXPECT_EQ(Access::ListedCount(m), 0u);
  EXPECT_EQ(Access::FindMember(m, "B1"), nullptr);
  EXPECT_EQ(a.m_strBoardKey, "B1") << "a member is never freed nor reset by its meeting";
}

}  // namespace
