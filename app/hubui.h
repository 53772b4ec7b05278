// What the hub asks of the user interface (tray, operator dialogs). The hub
// never includes a toolkit; a desktop build implements this on the toolkit's
// main thread, a headless run uses CHeadlessUi.
#pragma once

class IHubUi {
 public:
  virtual ~IHubUi() = default;
  // The board sweep removed boards; the board network list refreshes when it
  // is shown. UI thread only.
  virtual void BoardsRemoved() = 0;
  // The program is quitting: end the toolkit's own main loop, if any. Any thread.
  virtual void Quit() = 0;
  // Shut-down: close and free every operator dialog. UI thread only, after
  // the servers stopped.
  virtual void CloseDialogs() = 0;
};

// No tray and no dialogs: every request is ignored.
class CHeadlessUi final : public IHubUi {
 public:
  void BoardsRemoved() override {}
  void Quit() override {}
  void CloseDialogs() override {}
};
