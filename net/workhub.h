// What the work server needs from the hub: the meeting registry, the members and
// the board registry behind the one hub mutex, and the event sink that carries
// decoded work-client messages (code 7) to the UI thread. The hub implements it;
// net/ never sees the hub itself.
//
// Locking: one hub mutex (HubMutex) guards the board registry, the meetings and
// the members. The calls marked "hub mutex held" expect the caller to hold it;
// the others take it themselves and must be called without it. The work server
// never holds its own map or client locks while it calls in here, and never
// holds the hub mutex while it calls the socket layer or joins a thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMeetingInfo;
class IEventSink;
struct tagQZBoardInfo;
struct tagUserBoardInfo;

class IWorkHub {
 public:
  virtual ~IWorkHub() = default;

  // The mutex guarding meetings, members and the board registry. Any thread.
  virtual std::mutex& HubMutex() = 0;
  // Where decoded messages are posted (code 7). Any thread; Post never blocks.
  virtual IEventSink& Events() = 0;

  // ---- hub mutex held (UI thread, or socket threads on a client's close) ------
  // The meeting of that id, or null.
  virtual std::shared_ptr<CMeetingInfo> FindMeeting(const std::string& meetingId) = 0;
  // The current meeting (the one opened with the configured Param), or null.
  virtual std::shared_ptr<CMeetingInfo> PeekCurrentMeeting() = 0;
  // Registers a new meeting (times 0: the hub takes the current time); null when
  // a meeting with that id exists. UI thread.
  virtual std::shared_ptr<CMeetingInfo> AddMeeting(const std::string& meetingId, const std::string& keyText,
                                                   std::uint64_t firstTime, std::uint64_t secondTime) = 0;
  // Makes the meeting current and gives it a member for every online board,
  // announced by the meeting client `value`. UI thread.
  virtual void SetCurrentMeeting(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value) = 0;
  // Enters the announced members into the meeting (creating, moving and linking
  // them), announced by the meeting client `value`. UI thread.
  virtual void AddMeetingMembers(const std::shared_ptr<CMeetingInfo>& meeting, std::uint32_t value,
                                 const std::vector<tagUserBoardInfo>& announced) = 0;
  // The board record of that id in state 0, 1 or 2, or null.
  virtual std::shared_ptr<tagQZBoardInfo> FindLiveBoard(const std::string& boardId) = 0;

  // ---- hub mutex NOT held --------------------------------------------------------
  // Frees every meeting and member and disconnects their clients (the hub takes
  // the mutex itself and disconnects after releasing it). UI thread.
  virtual void ClearMeetings() = 0;
};
