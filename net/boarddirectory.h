// The boards and their members as the operator's views and the board-wide
// switches read them: board records shared, members only as copies. The
// meeting registry implements it; views are handed it, not the hub.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct tagQZBoardInfo;
struct tagUserBoardInfo;

class IBoardDirectory {
 public:
  virtual ~IBoardDirectory() = default;
  // The board records, in creation order. Any thread.
  virtual std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards() const = 0;
  // The record of a board id, or null. Any thread.
  virtual std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string& boardId) const = 0;
  // The record of a board id while the board is online, or null. Any thread.
  virtual std::shared_ptr<tagQZBoardInfo> FindOnlineBoard(const std::string& boardId) const = 0;
  // A copy of the board key's member, answers included (none: no member).
  // Any thread.
  virtual std::optional<tagUserBoardInfo> CopyMember(const std::string& boardKey) const = 0;
  // Whether some meeting has a member on the board key. Any thread.
  virtual bool HasMemberOf(const std::string& boardKey) const = 0;
};
