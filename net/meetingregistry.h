// The meetings, their members and the current meeting, with the rules that open
// meetings, enter members, link them to their boards and drop meetings nobody
// owns. The hub and the work server's test hub both keep one, so the tests run
// against the real rules.
//
// Lifetimes: the registry owns its meetings and, in the member map, every
// member, one per board key. Callers name meetings by id and members by board
// key; they get copies (Snapshot, CopyMember) or run a function on the record
// under the lock (ReadMeeting, UpdateMember, WithMember), never a pointer that
// outlives the lock. What leaves the registry is handed back
// (tagMeetingRemains) for the caller to free where no handler still uses it.
//
// Locking: the registry owns one lock that guards its state and the board
// registry it owns, and never lends it. Every public call takes it itself and
// hands back ids and copies, so no caller holds a lock it does not own. The
// rules those calls are made of run with the lock held and are private.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/boarddirectory.h"
#include "net/boardhub.h"
#include "net/boardregistry.h"
#include "net/serversettings.h"

class CMeetingInfo;
class CTMBasicInfo;
class IEventSink;
struct tagQZBoardInfo;
struct tagUserBoardInfo;

// What removing meetings left: the meetings, the members they owned and the
// connections to close (meeting clients first, then data clients of each).
struct tagMeetingRemains {
  std::vector<std::shared_ptr<CMeetingInfo>> meetings;
  std::vector<std::unique_ptr<tagUserBoardInfo>> members;
  std::vector<std::uint32_t> clients;
};

// What opening a meeting (init-meeting mode 1) would do, decided under the lock.
struct tagOpenPlan {
  bool bAnswered = true;  // false: another meeting is current and this is not the Param meeting
  int nCode = 0;          // the reply's result: 0 created, 1 created and owned, 2 re-owned, 3 owned by another
  bool bCreate = false;   // the meeting is to be registered
  bool bClear = false;    // every meeting goes first (the Param meeting)
  bool bParam = false;    // the Param meeting: no cap applies
  bool bOverMembersCap = false;  // entering the announced members would pass the members cap
  bool bFound = false;   // the meeting is registered already, with these times
  std::int64_t llCreateTime = 0;
  std::int64_t llSecondTime = 0;
};

// What opening or joining did: the reply's content and whom to tell.
struct tagJoinResult {
  bool bFound = false;  // a meeting was there (or was registered)
  int nCode = 0;        // joining: 4 joined, 5 wrong name or past the cap, 6 no such meeting
  bool bCapRefused = false;  // joining was refused for the members cap
  bool bJoined = false;      // the client now works in the meeting
  std::string strMeetingId;
  std::int64_t llFirstTime = 0;
  std::int64_t llSecondTime = 0;
  std::vector<tagUserBoardInfo> linkedMembers;  // copies of the meeting's linked members
  std::vector<tagUserBoardInfo> ownMembers;     // copies of the members this client announced
  std::vector<std::uint32_t> dataClients;       // the meeting's data clients (opening only)
  std::vector<std::uint32_t> otherClients;      // other meeting clients to tell of ownMembers
};

// A copy of one meeting taken under the registry's lock: it stays as it was
// whatever socket threads and the sweep change afterwards (owner, client
// lists, members, idle count).
struct tagMeetingView {
  std::string strMeetingId;
  std::string strKeyText;
  int nCreated = 0;
  std::int64_t llCreateTime = 0;
  std::int64_t llSecondTime = 0;
  std::uint32_t dwOwnerConnId = 0;
  int nIdleCount = 0;
  std::vector<std::uint32_t> meetingClients;
  std::vector<std::uint32_t> dataClients;
  // Copies of the records the meeting lists, in adding order, answers included
  // (a member that moved on to another meeting is no longer listed).
  std::vector<tagUserBoardInfo> members;
  int nQuestionSeq = -1;
  int nLastStarted = -1;
  int nCurQuestion = -1;
  int nCurType = -1;
  int nQuestionCount = 0;

  // The members' board keys, in list order.
  std::vector<std::string> MemberKeys() const;
  // The copy of the listed member with that board key, or null.
  const tagUserBoardInfo* FindMember(const std::string& boardKey) const;
};

class CMeetingRegistry final : public IBoardDirectory, public IBoardHub {
 public:
  static constexpr int kSweepPassesToDrop = 10;
  // Whether a meeting name is the configured Param meeting's.
  using ParamTest = std::function<bool(const std::string& meetingName)>;

  // settings: those of the board registry it owns. startTime: the start tick's
  // wall time in ms, the base of the members' time base. events: where a
  // board's coming online (code 0) and going offline (code 1) is posted, once
  // the lock is let go (null: nowhere); it must outlive the registry.
  CMeetingRegistry(CServerSettings settings, std::function<std::int64_t()> startTime,
                   IEventSink* events = nullptr);
  CMeetingRegistry(const CMeetingRegistry&) = delete;
  CMeetingRegistry& operator=(const CMeetingRegistry&) = delete;

  // ---- For the work server (any thread; each takes the lock, never call with it held)
  // Whether the meeting exists and the connection owns it.
  bool IsOwnedBy(const std::string& meetingId, std::uint32_t connId) const;
  // Decides what opening the meeting would do; the caller applies its caps.
  tagOpenPlan PlanOpen(const std::string& meetingId, const std::string& meetingName, const ParamTest& isParam,
                       const std::vector<tagUserBoardInfo>& announced, std::size_t membersCap) const;
  // Opens the planned meeting for the client (registering it when the plan
  // says so; a planned meeting that left meanwhile is not found); when own,
  // the client owns it, works in it and enters its members (the Param meeting
  // takes the online boards instead).
  tagJoinResult Open(const tagOpenPlan& plan, const std::string& meetingId, const std::string& meetingName,
                     bool own, std::uint32_t connId, const ParamTest& isParam,
                     const std::vector<tagUserBoardInfo>& announced);
  // Joins an open meeting by its name (init-meeting mode 2).
  tagJoinResult Join(const std::string& meetingId, const std::string& meetingName, std::uint32_t connId,
                     const std::vector<tagUserBoardInfo>& announced, std::size_t membersCap);
  // Lists the data client in the meeting and finds the boards it asks for that
  // are live (null entries for the others); false when there is no such meeting.
  bool AttachDataClient(const std::string& meetingId, std::uint32_t connId, const std::vector<std::string>& boardIds,
                        std::vector<std::shared_ptr<tagQZBoardInfo>>& live);
  // A meeting client's connection closed: it gives up the meeting's ownership
  // and its members' links. False when it neither owned nor worked in the
  // meeting; otherwise the meeting's data clients are handed back (to park).
  bool LeaveAsMeetingClient(const std::string& meetingId, std::uint32_t connId,
                            std::vector<std::uint32_t>& dataClients);
  // A data client's connection closed: it leaves the meeting's list.
  void LeaveAsDataClient(const std::string& meetingId, std::uint32_t connId);
  // The meeting's meeting clients (none when there is no such meeting).
  std::vector<std::uint32_t> MeetingClients(const std::string& meetingId) const;
  // Runs visit on each question of the meeting with one of the ids, in the ids'
  // order, under the lock (a sweep may clear them otherwise); visit must not
  // call into the registry. False when there is no such meeting.
  bool VisitQuestions(const std::string& meetingId, const std::vector<std::string>& questionIds,
                      const std::function<void(const CTMBasicInfo&)>& visit) const;

  // ---- Boards (any thread; each takes the lock, never call with it held) -------------
  // The board server's calls: the board registry's rules under this lock, then
  // the post of code 0 (every online call) or 1 (a record that went offline).
  std::shared_ptr<tagQZBoardInfo> BoardOnline(std::uint32_t connId, const std::string& boardId, int mode,
                                              bool keepFrameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                     int frameValue) override;
  std::shared_ptr<tagQZBoardInfo> BoardOffline(std::uint32_t connId, const std::string& boardId) override;
  std::shared_ptr<tagQZBoardInfo> FindBoard(const std::string& boardId) const override;
  std::shared_ptr<tagQZBoardInfo> FindOnlineBoard(const std::string& boardId) const override;
  std::shared_ptr<tagQZBoardInfo> FindLiveBoard(const std::string& boardId) const;
  std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards() const override;
  // One pass of the board sweep; a board some member uses is kept. Returns how
  // many records were removed.
  int SweepBoards();
  // How many sweeps in a row found the board offline without a member (0 for an
  // unknown id).
  int BoardMisses(const std::string& boardId) const;
  void ClearBoards();

  // Look-ups: ids and copies, taken in one taking of the lock each.
  bool HasMeeting(const std::string& meetingId) const;
  // The current meeting's id; empty when none is current.
  std::string CurrentId() const;
  // The current meeting's id, else the first one's; empty when there is none.
  std::string CurrentOrFirstId() const;
  // Every meeting's id, in opening order.
  std::vector<std::string> MeetingIds() const;
  // A copy of the meeting of that id (none: no such meeting).
  std::optional<tagMeetingView> Snapshot(const std::string& meetingId) const;
  // Runs fn on the meeting of that id under the lock; false when there is none.
  // fn must not call into the registry nor keep a pointer into the meeting.
  bool ReadMeeting(const std::string& meetingId, const std::function<void(const CMeetingInfo&)>& fn) const;
  // A copy of the member of the board key, answers included.
  std::optional<tagUserBoardInfo> CopyMember(const std::string& boardKey) const override;
  // Whether some meeting has a member on the board key.
  bool HasMemberOf(const std::string& boardKey) const override;
  // Runs fn on the member of the board key under the lock; false when there is
  // none. Socket threads copy and change members under the same lock, so every
  // read or change of a member goes through here. fn must not call into the
  // registry nor send anything: it collects what is to be sent, sent after.
  bool UpdateMember(const std::string& boardKey, const std::function<void(tagUserBoardInfo&)>& fn);
  bool ReadMember(const std::string& boardKey, const std::function<void(const tagUserBoardInfo&)>& fn) const;
  // Runs fn on the member of the board key with the meeting it belongs to (null
  // when none) and its board while live (null otherwise), all in one taking of
  // the lock, so nothing moves between the reads of one key press; false when
  // there is no member. As for UpdateMember, fn must not call into the registry
  // nor send: it may change the member and the board's own recording state and
  // collects what is to be sent, sent after.
  using MemberScopeFn = std::function<void(tagUserBoardInfo& member, const CMeetingInfo* meeting,
                                           const std::shared_ptr<tagQZBoardInfo>& board)>;
  bool WithMember(const std::string& boardKey, const MemberScopeFn& fn);
  // The board keys of the meeting's own members (those that moved on are left
  // out), in list order; none when there is no such meeting.
  std::vector<std::string> OwnMemberKeys(const std::string& meetingId) const;
  std::size_t GetMemberCount() const;
  // The connections of the online boards of the meeting's own members: those of
  // the listed board keys, or of every member when none is listed. Empty when
  // there is no such meeting.
  std::vector<std::uint32_t> OnlineBoardsOf(const std::string& meetingId,
                                            const std::vector<std::string>& boardKeys) const;

  // A board came or went: its member takes the board's state (an online board
  // without one gets a member in the current meeting). The id of the meeting to
  // tell, with a copy of the member in report, or empty when nobody is to be told.
  std::string ReportBoard(const tagQZBoardInfo& board, bool online,
                                            std::vector<tagUserBoardInfo>& report);

  // Answer cards, which the work server reads under the lock: registers the
  // card's group in the meeting (see CMeetingInfo::AddQuestionGroup), or ends
  // (abort: aborts) it; a card closed while another one runs leaves that one the
  // meeting's current card. Without such a meeting nothing is registered (-1;
  // the descriptions are freed) or closed.
  //
  // Descriptions are registered, changed and freed on the UI thread only (the
  // sweep hands what it removes to the UI thread to free), so the UI thread may
  // keep a registered card's address for the handler that runs; socket threads
  // read them only under the lock (VisitQuestions).
  int AddQuestionGroup(const std::string& meetingId, std::unique_ptr<CTMBasicInfo> card,
                       std::vector<std::unique_ptr<CTMBasicInfo>> questions);
  void CloseQuestionGroup(const std::string& meetingId, CTMBasicInfo* card,
                          const std::vector<CTMBasicInfo*>& questions, bool abort);
  // Runs update on the meeting's question of that id under the lock; whether
  // there was one and update returned true. Like UpdateMember's fn, update must
  // not call into the registry.
  bool UpdateQuestion(const std::string& meetingId, const std::string& questionId,
                      const std::function<bool(CTMBasicInfo&)>& update);

  // Removing meetings: what leaves is handed back for the caller to Release
  // where no handler still uses it.
  tagMeetingRemains TakeAllMeetings();
  tagMeetingRemains TakeMeeting(const std::string& meetingId);
  tagMeetingRemains SweepMeetings(bool& anyWithoutOwner);
  // Frees what left the registry: the meetings' questions and the members.
  void Release(tagMeetingRemains& remains);

  // Opening meetings and entering members for callers without the lock: the
  // rules Add, SetCurrent and AddMembers below, under the lock. AddMeeting is
  // false when the id is taken; the others do nothing without such a meeting.
  bool AddMeeting(const std::string& meetingId, const std::string& keyText, std::uint64_t firstTime,
                  std::uint64_t secondTime);
  void MakeCurrent(const std::string& meetingId, std::uint32_t value);
  void EnterMembers(const std::string& meetingId, std::uint32_t value, const std::vector<tagUserBoardInfo>& announced);

  // A fresh member with the source's meeting id, user id, board key and name item.
  static std::unique_ptr<tagUserBoardInfo> NewMember(const tagUserBoardInfo& source);

 private:
  // ---- Look-ups (lock held) --------------------------------------------------------
  std::shared_ptr<CMeetingInfo> Find(const std::string& meetingId) const;
  std::shared_ptr<CMeetingInfo> Current() const { return m_pCurrent; }
  // The current meeting, else the first one, else null.
  std::shared_ptr<CMeetingInfo> CurrentOrFirst() const;
  const std::vector<std::shared_ptr<CMeetingInfo>>& Meetings() const { return m_vecMeetings; }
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

  // ---- Removing meetings (lock held) -------------------------------------------------
  // Every meeting and member.
  tagMeetingRemains TakeAll();
  // The meeting of that id with its own members (those that moved on stay).
  tagMeetingRemains Take(const std::string& meetingId);
  // One sweep pass: a meeting without owner counts a pass and goes at the tenth.
  // anyWithoutOwner tells whether some meeting had no owner.
  tagMeetingRemains Sweep(bool& anyWithoutOwner);

  // The member of a board that came or went, and the meeting to tell: an online
  // board without a member gets one in the current meeting. Null when there is
  // no meeting to tell.
  std::shared_ptr<CMeetingInfo> MemberForBoard(const tagQZBoardInfo& board, bool online,
                                               tagUserBoardInfo*& member);
  // The member of the board key, or null; members leave the registry only as
  // copies or through UpdateMember.
  tagUserBoardInfo* FindMember(const std::string& boardKey) const;
  // Links the member to its board: the state always, the rest when not linked.
  void Link(tagUserBoardInfo& member, const tagQZBoardInfo& board) const;
  tagUserBoardInfo* Enter(const std::shared_ptr<CMeetingInfo>& meeting, const tagUserBoardInfo& source);
  // Takes the meeting's own members out of the member map into `out`.
  void TakeMembers(CMeetingInfo& meeting, std::vector<std::unique_ptr<tagUserBoardInfo>>& out);

  // The copy Snapshot hands out; lock held.
  static tagMeetingView View(const CMeetingInfo& meeting);
  // Wire copies of the meeting's linked members.
  static std::vector<tagUserBoardInfo> LinkedMembers(const CMeetingInfo& meeting);
  // Announced members that would be new to the meeting (null: a new meeting)
  // take it past the cap.
  static bool OverMembersCap(const CMeetingInfo* meeting, const std::vector<tagUserBoardInfo>& announced,
                             std::size_t cap);

  const std::function<std::int64_t()> m_startTime;  // set once; any thread
  IEventSink* const m_pEvents;                      // set once; any thread; posted to without the lock

  mutable std::mutex m_mutex;
  CBoardRegistry m_boards;  // guarded by m_mutex
  // The list and the map hold the same meetings; the records never leave the
  // registry but in tagMeetingRemains. Guarded by m_mutex, as is every field of
  // every meeting and member they hold.
  std::vector<std::shared_ptr<CMeetingInfo>> m_vecMeetings;              // guarded by m_mutex
  std::map<std::string, std::shared_ptr<CMeetingInfo>> m_mapMeetings;    // guarded by m_mutex
  std::map<std::string, std::unique_ptr<tagUserBoardInfo>> m_mapMembers;  // guarded by m_mutex
  std::shared_ptr<CMeetingInfo> m_pCurrent;                               // guarded by m_mutex
};
