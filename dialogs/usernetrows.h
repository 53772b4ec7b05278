// The board network list's rows without a window: which boards get a row and
// what each column shows for a board and its member. Texts are UTF-8.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "net/sendtestcounter.h"

struct tagQZBoardInfo;
struct tagUserBoardInfo;

namespace usernet {

// Columns 1 to 14 (column 0 is the grid's hidden label column).
inline constexpr int kColumnCount = 15;
struct tagColumn {
  const char* header;
  int width;
};
inline constexpr std::array<tagColumn, kColumnCount> kColumns{{
    {"", 0},
    {"板子ID", 150},
    {"状态", 100},
    {"连接数", 80},
    {"数据包", 80},
    {"硬按键", 80},
    {"软按键", 80},
    {"发送包", 80},
    {"强度", 100},
    {"会议ID", 100},
    {"用户ID", 100},
    {"题目ID", 100},
    {"作答信息", 100},
    {"用时(s)", 80},
    {"结果", 80},
}};

// What the list shows of a board's member; copied under the hub's lock.
struct tagMemberColumns {
  std::string meetingId, userId, lastQuestionId, lastAnswer;  // as stored (GBK)
  int lastSeconds = 0;
  int lastResult = -1;
  static tagMemberColumns From(const tagUserBoardInfo& member);
};

// What the board's other owners tell of it: where the upload stands (the next
// point it sends), the send test's counts while the board is in one, and
// whether the list shows its signal strength.
struct tagBoardSide {
  int uploaded = 0;
  std::optional<tagSendTestCounts> test;
  bool showStrength = false;
};

struct tagBoardRow {
  int stateIcon = 0;  // 0 unknown, 1 offline, 3 online
  std::array<std::string, kColumnCount> cells;  // 2..14 filled
};

// A board gets a row unless it was dropped (state 3). Any thread.
bool HasRow(const tagQZBoardInfo& board);
// Columns 2 to 14 of a board's row; nothing for a state outside 0 to 2 (the row
// keeps its last texts). Any thread; reads the record's atomics and texts.
std::optional<tagBoardRow> BuildRow(const tagQZBoardInfo& board, const std::optional<tagMemberColumns>& member,
                                    const tagBoardSide& side);

}  // namespace usernet
