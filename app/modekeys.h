// The keys of a board in input mode 1 or more: the Wi-Fi naming dialogue (a
// recognised classroom name switches the board to that classroom's network) and
// the subject list, which takes no keys. The rules are answerkeys.h's; this
// component reads and changes the member through the meeting registry, under
// its lock, and sends after.
//
// Threads: UI thread only, every method.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/recognizedtexts.h"

class CMeetingRegistry;
class IBoardOutput;
class IUiExecutor;
struct tagClassPreset;
struct tagQZBoardInfo;

class CModeKeys final : public IRecognizedWifiNames {
 public:
  // The classroom preset of that number (from 1).
  using PresetFn = std::function<tagClassPreset(int number)>;

  // The registry, the executor and the board output must outlive the
  // component. UI thread.
  CModeKeys(CMeetingRegistry& meetings, IUiExecutor& ui, IBoardOutput& out, PresetFn classPreset);
  CModeKeys(const CModeKeys&) = delete;
  CModeKeys& operator=(const CModeKeys&) = delete;

  // A hard key of the board key's member in input mode 1 or more: the member,
  // its mode and its board are read and changed in one taking of the
  // registry's lock, frames sent after.
  void HandleModeKey(const std::string& boardKey, int key);
  // The dialogue's steps and the subject list (which nothing opens). Nothing for
  // a null board or a key without a member.
  void EnterWifiSetup(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey);
  void ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey, int number,
                              const std::string& text) override;
  void ShowSubjectChoice(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey);

 private:
  void QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first, const std::string& second);
  // The two frames that open the Wi-Fi naming dialogue.
  void QueueSetupFrames(const std::shared_ptr<tagQZBoardInfo>& board);

  CMeetingRegistry& m_meetings;
  IUiExecutor& m_ui;
  IBoardOutput& m_out;
  const PresetFn m_classPreset;
  bool m_bPresetWarned[2] = {false, false};  // an unset preset is logged once
};
