// The test question dialog's way into the answer cards: a card it made, started
// in the current meeting as a meeting client's card would be. The answer cards
// implement it.
#pragma once

class CQZTMPaperMsg;

class ILocalCards {
 public:
  virtual ~ILocalCards() = default;
  // Handles the card in the current meeting, else the first; nothing when
  // there is no meeting. UI thread.
  virtual void SendLocalCard(CQZTMPaperMsg& card) = 0;
};
