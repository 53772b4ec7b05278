#include "net/uploadcursor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using State = CUploadCursor::State;

void Set(CUploadCursor& cursor, int seqBase, int position, int timeOffset) {
  cursor.Request([&](State& s) {
    s = State{seqBase, position, timeOffset};
    return true;
  });
}

// A pass is sent only when nothing asked for a change while it was built: a pass
// built from an old base or offset would reach the peer under the wrong sequence
// numbers or times, even when the position it started from is the same again.
TEST(UploadCursor, ARequestDuringAPassMakesItStale) {
  const struct Case {
    const char* what;
    std::function<void(CUploadCursor&)> during;  // empty: nothing happens during the pass
    bool sent;
    State next;  // what the following pass starts from
  } cases[] = {
      {"nothing asked: the position moves to the pass's end", {}, true, {100, 20, 5}},
      {"an acknowledgement back to an earlier point", [](CUploadCursor& c) { Set(c, 100, 3, 5); }, false,
       {100, 3, 5}},
      {"an acknowledgement of the pass's own start", [](CUploadCursor& c) { Set(c, 100, 10, 5); }, false,
       {100, 10, 5}},
      {"a new base at the same position", [](CUploadCursor& c) { Set(c, 700, 10, 5); }, false, {700, 10, 5}},
      {"a new time offset at the same position", [](CUploadCursor& c) { Set(c, 100, 10, 9); }, false,
       {100, 10, 9}},
      {"a restart", [](CUploadCursor& c) { c.Restart(); }, false, {100, 0, 5}},
      {"a request that changes nothing it was asked", [](CUploadCursor& c) { c.Request([](State&) { return false; }); },
       true, {100, 20, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUploadCursor cursor;
    Set(cursor, 100, 10, 5);
    const auto pass = cursor.BeginPass(50, 10);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->seqBase, 100);
    EXPECT_EQ(pass->from, 10);
    EXPECT_EQ(pass->end, 20);
    EXPECT_EQ(pass->timeOffset, 5);
    if (c.during) c.during(cursor);
    EXPECT_EQ(cursor.EndPass(*pass), c.sent);
    const State now = cursor.Current();
    EXPECT_EQ(now.seqBase, c.next.seqBase);
    EXPECT_EQ(now.position, c.next.position);
    EXPECT_EQ(now.timeOffset, c.next.timeOffset);
    // The next pass starts where the request left it, with its base and offset.
    const auto following = cursor.BeginPass(50, 10);
    ASSERT_TRUE(following);
    EXPECT_EQ(following->seqBase, c.next.seqBase);
    EXPECT_EQ(following->from, c.next.position);
    EXPECT_EQ(following->timeOffset, c.next.timeOffset);
  }
}

// Requests build on each other in the order they came, before the upload thread
// takes them: an acknowledgement after a new base counts from that base.
TEST(UploadCursor, RequestsApplyInOrder) {
  CUploadCursor cursor;
  EXPECT_FALSE(cursor.BeginPass(10, 10)) << "no base yet: nothing uploads";
  Set(cursor, 40, 0, 0);
  cursor.Request([](State& s) {
    s.position = 47 - s.seqBase;
    return true;
  });
  EXPECT_EQ(cursor.Position(), 7);
  const auto pass = cursor.BeginPass(9, 10);
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->seqBase, 40);
  EXPECT_EQ(pass->from, 7);
  EXPECT_EQ(pass->end, 9);
  EXPECT_TRUE(cursor.EndPass(*pass));
  EXPECT_FALSE(cursor.BeginPass(9, 10)) << "every point sent";
  EXPECT_EQ(cursor.Position(), 9);
}

}  // namespace
