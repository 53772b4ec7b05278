// The meetings, their members and the current meeting, with the rules that open
// meetings, enter members, link them to their boards and drop meetings nobody
// owns. The hub and the work server's test hub both keep one, so the tests run
// against the real rules.
//
// Lifetimes: meetings are shared records; the member map owns every member, one
// per board key. What leaves the registry is handed back (tagMeetingRemains) for
// the caller to free where no handler still uses it.
//
// Locking: the registry's state and the board registry it reads are guarded by
// one lock that the owner holds around every call ("lock held" below).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBoardRegistry;
class CMeetingInfo;
struct tagQZBoardInfo;
struct tagUserBoardInfo;

// What removing meetings left: the meetings, the members they owned and the
// connections to close (meeting clients first, then data clients of each).
struct tagMeetingRemains {
  std::vector<std::shared_ptr<CMeetingInfo>> meetings;
  std::vector<std::unique_ptr<tagUserBoardInfo>> members;
  std::vector<std::uint32_t> clients;
};

class CMeetingRegistry {
 public:
  static constexpr int kSweepPassesToDrop = 10;

  // boards: read for online boards and links, under the same lock. startTime:
  // the start tick's wall time in ms, the base of the members' time base.
  CMeetingRegistry(const CBoardRegistry& boards, std::function<std::int64_t()> startTime);
  CMeetingRegistry(const CMeetingRegistry&) = delete;
  CMeetingRegistry& operator=(const CMeetingRegistry&) = delete;

  // ---- Look-ups (lock held) --------------------------------------------------------
  std::shared_ptr<CMeetingInfo> Find(const std::string& meetingId) const;
  std::shared_ptr<CMeetingInfo> Current() const { return m_pCurrent; }
  // The current meeting, else the first one, else null.
  std::shared_ptr<CMeetingInfo> CurrentOrFirst() const;
  const std::vector<std::shared_ptr<CMeetingInfo>>& Meetings() const { return m_vecMeetings; }
  tagUserBoardInfo* FindMember(const std::string& boardKey) const;
  bool HasMember(const std::string& boardKey) const { return m_mapMembers.count(boardKey) != 0; }
  std::size_t MemberCount() const { return m_mapMembers.size(); }

  // ---- Opening meetings and entering members (lock held) ---------------------------
  // Registers a meeting (times 0: now); null when the id is taken.
  std::shared_ptr<CMeetingInfo> Add(const std::string& meetingId, const std::string& keyText,
                                    std::uint64_t firstTime, std::uint64_t secondTime);
  // Makes the meeting current and gives every online board without a member a
  // member in it, announced by the meeting client `value`.
  void SetCurrent(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value);
  // Enters announced members into the meeting, moving them from another meeting,
  // and links them to their live boards. Members without a board key are skipped:
  // no board could ever reach them.
  void AddMembers(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value,
                  const std::vector<tagUserBoardInfo>& announced);
  // The member of a board that came or went, and the meeting to tell: an online
  // board without a member gets one in the current meeting. Null when there is
  // no meeting to tell.
  std::shared_ptr<CMeetingInfo> MemberForBoard(const tagQZBoardInfo& board, bool online,
                                               tagUserBoardInfo*& member);

  // ---- Removing meetings (lock held) -------------------------------------------------
  // Every meeting and member.
  tagMeetingRemains TakeAll();
  // The meeting of that id with its own members (those that moved on stay).
  tagMeetingRemains Take(const std::string& meetingId);
  // One sweep pass: a meeting without owner counts a pass and goes at the tenth.
  // anyWithoutOwner tells whether some meeting had no owner.
  tagMeetingRemains Sweep(bool& anyWithoutOwner);

  // A fresh member with the source's meeting id, user id, board key and name item.
  static std::unique_ptr<tagUserBoardInfo> NewMember(const tagUserBoardInfo& source);

 private:
  // Links the member to its board: the state always, the rest when not linked.
  void Link(tagUserBoardInfo& member, const tagQZBoardInfo& board) const;
  tagUserBoardInfo* Enter(const std::shared_ptr<CMeetingInfo>& meeting, const tagUserBoardInfo& source);
  // Takes the meeting's own members out of the member map into `out`.
  void TakeMembers(CMeetingInfo& meeting, std::vector<std::unique_ptr<tagUserBoardInfo>>& out);

  const CBoardRegistry& m_boards;
  const std::function<std::int64_t()> m_startTime;
  // The list and the map hold the same meetings.
  std::vector<std::shared_ptr<CMeetingInfo>> m_vecMeetings;
  std::map<std::string, std::shared_ptr<CMeetingInfo>> m_mapMeetings;
  std::map<std::string, std::unique_ptr<tagUserBoardInfo>> m_mapMembers;
  std::shared_ptr<CMeetingInfo> m_pCurrent;
};
