// What the board server asks of the send tests when a board's counter frame
// arrives. The send tests' table (net/sendtesttable.h) implements it; the board
// server is handed it and knows nothing else of the tests.
#pragma once

#include <optional>

struct tagQZBoardInfo;

// A board's counts in a send test: the counter its last counter frame carried,
// and how many counter frames came since the test started.
struct tagSendTestCounts {
  int received = 0;
  int expected = 0;
  bool operator==(const tagSendTestCounts&) const = default;
};

class ISendTestCounter {
 public:
  virtual ~ISendTestCounter() = default;
  // A counter frame of the board arrived carrying counter. While the board is in
  // a send test its counts take the frame (received becomes counter, expected
  // grows by one) and are returned; otherwise nothing is counted and nullopt
  // comes back. The board's socket thread, which holds the record meanwhile.
  virtual std::optional<tagSendTestCounts> CountFrame(const tagQZBoardInfo& board, int counter) = 0;
};
