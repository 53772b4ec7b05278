#include "dialogs/usernetrows.h"

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "net/qzboardinfo.h"

namespace usernet {

tagMemberColumns tagMemberColumns::From(const tagUserBoardInfo& member) {
  return {member.m_strMeetingId, member.m_strUserId, member.m_strLastQuestionId, member.m_strLastAnswer,
          member.m_nLastSeconds, member.m_nLastResult};
}

bool HasRow(const tagQZBoardInfo& board) { return board.m_nState.load() != kBoardDropped; }

std::optional<tagBoardRow> BuildRow(const tagQZBoardInfo& board, const std::optional<tagMemberColumns>& member,
                                    const tagBoardSide& side) {
  const int state = board.m_nState.load();
  if (state < kBoardNew || state > kBoardOnline) return std::nullopt;
  tagBoardRow row;
  auto& c = row.cells;
  switch (state) {
    case kBoardNew:
      row.stateIcon = 0;
      c[2] = "未知";
      break;
    case kBoardOffline:
      row.stateIcon = 1;
      c[2] = "断线";
      break;
    default:
      row.stateIcon = 3;
      c[2] = board.m_bLFlag.load() ? "在线(L)" : "在线";
      break;
  }
  const int base = board.m_nPacketBase.load();
  c[3] = std::to_string(board.m_nConnections.load());
  c[4] = std::to_string(board.GetPointCount() - base);
  if (side.test) {
    c[5] = std::to_string(side.test->received);
    c[6] = std::to_string(side.test->expected);
  } else {
    if (const int hard = board.m_nHardKey.load(); hard > 0) c[5] = std::to_string(hard);
    if (const int soft = board.m_nSoftKey.load(); soft > 0) c[6] = std::to_string(soft);
  }
  c[7] = std::to_string(side.uploaded - base);
  if (side.showStrength) c[8] = AnsiToUtf8(board.GetStrengthText());
  if (member) {
    c[9] = AnsiToUtf8(member->meetingId);
    c[10] = AnsiToUtf8(member->userId);
    c[11] = AnsiToUtf8(member->lastQuestionId);
    c[12] = AnsiToUtf8(member->lastAnswer);
    c[13] = std::to_string(member->lastSeconds);
    if (member->lastResult == 0) c[14] = "T";
    else if (member->lastResult == 1) c[14] = "F";
  }
  return row;
}

}  // namespace usernet
