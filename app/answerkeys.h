// What a board key does to a member's answer, per question kind, without the
// hub: the answer record changes here; the caller queues the frames, drives the
// board's stroke flags, sends the answer lists and pages. Also the pure parts of
// the board's Wi-Fi naming dialogue. Texts are GBK, as the boards show them.
// Any thread (no shared state); the hub calls it on the UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/jwmsg.h"

class CTMBasicInfo;
struct tagUserAnswerInfo;

namespace answerkeys {

// Hard keys of a board: 1..6 the letters A..F, 7 check, 8 cross.
inline constexpr int kKeyCheck = 7;
inline constexpr int kKeyCross = 8;
inline constexpr int kKeyPrev = 5;
inline constexpr int kKeyNext = 6;

inline constexpr std::uint32_t kChosenGrey = 0x8410;

// A text to show: the hub builds its text frame (large font).
struct tagShownText {
  std::string text;  // GBK
  std::vector<tagMsgColorOption> colours;
};

// What the board's stroke recording has to do after the key.
enum class StrokeAction {
  kNone,
  kStartRecording,   // answer retracted: strokes discarded, recording on
  kResumeRecording,  // choice cancelled: recording on, strokes kept
  kStopRecording,    // waiting for a result cancelled
  kSubmitForRecg,    // mark the board waiting and send its strokes for recognition
};

// The board's stroke flags, read before the key is applied.
struct tagStrokeFlags {
  bool strokeReady = false;
  bool waiting = false;
};

struct tagKeyOutcome {
  // The answer text changed (a non-empty answer submitted, or an answer
  // retracted); the record goes to the meeting clients.
  bool changed = false;
  // -1 or +1: the student pages to the neighbouring question of the card.
  int page = 0;
  StrokeAction stroke = StrokeAction::kNone;
  // Queued header (position 1) first, then body (position 2).
  std::optional<tagShownText> header;
  std::optional<tagShownText> body;
};

// One key on a question of the running card. `total` is the number of the
// card's questions. Kinds other than 0 to 3 and keys outside 1..8 change
// nothing. The record's answer, pending choice, details and timing follow the
// key; an empty submission is not a change (the answer text stays empty, no
// timing moves and nothing is sent), though the board still reads "submitted".
tagKeyOutcome ApplyAnswerKey(const CTMBasicInfo& question, int total, tagUserAnswerInfo& answer,
                             const tagStrokeFlags& flags, int key);

// Paging through an ended card: -1 for key 5 above the first question, +1 for
// key 6 below the last, otherwise 0.
int BrowseStep(int key, int index, int total);

// Letters of a multiple-choice answer ("A;C") as a list; empty pieces dropped.
std::vector<std::string> SplitChoices(const std::string& joined);


// ---- Wi-Fi naming dialogue ---------------------------------------------------
// What a hard key does in input mode 1 or more.
enum class ModeKeyAction {
  kNone,
  kApplyName,   // mode 2, key 7: the recognised name is taken
  kEnterSetup,  // mode 2, key 8: back to writing the name
};
ModeKeyAction DecideModeKey(int inputMode, int key);

// The preset a recognised name selects: 0 for "教室1", 1 for "教室2", -1 for
// anything else. The name is GBK.
int PresetIndexOfName(const std::string& gbkName);

// The board network frame (command 0x30) as board command text: sequence byte
// 6, 1, the four octets, the port high byte first, the SSID and password
// lengths and their characters, each the low 8 bits of its UTF-16 code unit.
// Empty when the SSID is empty, the address is not a dotted IPv4 address, the
// port is outside 1..65535, or a length exceeds 255.
std::string BuildNetworkFrame(const std::wstring& ssid, const std::wstring& password,
                              const std::wstring& serverIp, int port);
// Start mode 2 (Wi-Fi).
inline constexpr const char* kWifiStartModeFrame = "FEFE540001000002";

}  // namespace answerkeys
