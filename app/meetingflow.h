// The meetings side of the work link: the work-client messages about meetings
// (a client's init, opening and joining meetings, data-client requests, pushed
// texts, ending a meeting), the boards' comings and goings told to their
// meetings, and the meeting sweep. Over the meeting registry and the work
// server; text frames go out through the board output.
//
// What leaves the registry is freed on the UI thread, so no UI handler ever
// sees a member go under its feet; the registry takes its own lock in every
// call made here.
#pragma once

#include <cstdint>
#include <memory>

class CJWPushMsg;
class CJWUnitMeetingMsg;
class CMeetingRegistry;
class CQZComMsg;
class CWorkServer;
class IBoardOutput;
class IUiExecutor;
struct tagQZBoardInfo;

class CMeetingFlow {
 public:
  // Everything handed in must outlive the flow. UI thread.
  CMeetingFlow(CMeetingRegistry& meetings, CWorkServer& workServer, IBoardOutput& output, IUiExecutor& ui);
  CMeetingFlow(const CMeetingFlow&) = delete;
  CMeetingFlow& operator=(const CMeetingFlow&) = delete;

  // Handles a work-client message of the types above; others are left alone.
  // True when the message asks for the program to end. UI thread only.
  bool HandleWorkMsg(std::uint32_t connId, const CQZComMsg& msg);
  // Type 14 from a meeting client: ends the named meeting, closing its clients.
  // True when its end flag is 1. UI thread only.
  bool HandleUnitMeeting(std::uint32_t connId, const CJWUnitMeetingMsg& msg);
  // Type 16: the text on the listed (or all) members' online boards of the
  // client's meeting, then the push reply. UI thread only.
  void HandlePush(std::uint32_t connId, const CJWPushMsg& msg);
  // Tells the board's meeting that the board came or went (members for online
  // boards of the current meeting are created here). UI thread only.
  void ReportBoardState(const std::shared_ptr<tagQZBoardInfo>& board, bool online);
  // One pass of the meeting sweep: meetings without owner count passes and go
  // at the tenth, their clients disconnected. True when some meeting had no
  // owner. The sweep thread (or a test's); what it removes is freed later on
  // the UI thread, or at once when the UI thread quit.
  bool SweepMeetings();

 private:
  CMeetingRegistry& m_meetings;
  CWorkServer& m_workServer;
  IBoardOutput& m_output;
  IUiExecutor& m_ui;
};
