// Repaint requests from a drawing thread to the UI thread, coalesced: areas
// asked for while a request is on its way join it instead of posting another.
#pragma once

#include <mutex>

#include "dialogs/drawregion.h"

class CRepaintQueue {
 public:
  // Adds the area; true when nothing was pending, so the caller must post one
  // request to the UI thread. Any thread.
  bool Add(const tagDrawRect& rect);
  // Takes the pending area (empty when none); the next Add posts again. UI thread.
  tagDrawRect Take();

 private:
  std::mutex m_mutex;
  tagDrawRect m_pending;
  bool m_bPosted = false;
};
