// What the work server needs from the hub: the meeting registry, the event sink
// that carries decoded work-client messages (code 7) to the UI thread, and the
// clearing of every meeting. The hub implements it; net/ never sees the hub
// itself.
//
// Locking: the registry owns its lock and its calls for the work server take
// it themselves; the work server never holds its own map or client locks while
// it calls in here, and holds no lock of the hub's at all.
#pragma once

class CMeetingRegistry;
class IEventSink;

class IWorkHub {
 public:
  virtual ~IWorkHub() = default;

  // The meetings and members. Any thread; the registry outlives the server.
  virtual CMeetingRegistry& Meetings() = 0;
  // Where decoded messages are posted (code 7). Any thread; Post never blocks.
  virtual IEventSink& Events() = 0;
  // Frees every meeting and member and disconnects their clients (the hub takes
  // the registry's lock itself and disconnects after releasing it). UI thread.
  virtual void ClearMeetings() = 0;
};
