// Where the board network list's controls sit, in dialog pixels: a fixed form,
// like the dialog template it replaces, so every caption has room and desktop
// tests can point at a control.
#pragma once

namespace usernet::geometry {

struct tagRect {
  int x, y, w, h;
  int CenterX() const { return x + w / 2; }
  int CenterY() const { return y + h / 2; }
};

inline constexpr int kDialogW = 1130;
inline constexpr int kDialogH = 610;

inline constexpr tagRect kGrid{10, 10, 1110, 330};

// The row under the grid.
inline constexpr tagRect kSelectAll{10, 350, 70, 26};
inline constexpr tagRect kInvert{85, 350, 70, 26};
inline constexpr tagRect kOnlineLabel{170, 350, 60, 26};
inline constexpr tagRect kOnline{230, 350, 60, 26};
inline constexpr tagRect kRefresh{310, 349, 80, 28};
inline constexpr tagRect kClear{400, 349, 80, 28};
inline constexpr tagRect kDraw{490, 349, 80, 28};
inline constexpr tagRect kStrength{580, 349, 80, 28};
inline constexpr tagRect kLock{670, 349, 80, 28};
inline constexpr tagRect kUnlock{760, 349, 80, 28};
inline constexpr tagRect kConfig{850, 349, 80, 28};
inline constexpr tagRect kInteract{940, 349, 80, 28};

// The text to send and how it shows.
inline constexpr tagRect kTextLabel{10, 390, 90, 24};
inline constexpr tagRect kText{10, 416, 520, 110};
inline constexpr tagRect kTemplateGroup{545, 388, 150, 62};
inline constexpr tagRect kTemplateNB{555, 415, 60, 24};
inline constexpr tagRect kTemplateWifi{620, 415, 70, 24};
inline constexpr tagRect kPositionGroup{705, 388, 265, 62};
inline constexpr tagRect kMiddle{715, 415, 70, 24};
inline constexpr tagRect kBottom{790, 415, 70, 24};
inline constexpr tagRect kMiddleTop{865, 415, 100, 24};
inline constexpr tagRect kFontGroup{980, 388, 140, 62};
inline constexpr tagRect kLarge{990, 415, 55, 24};
inline constexpr tagRect kSmall{1050, 415, 55, 24};

// Colour entries.
inline constexpr tagRect kColourPosLabel{545, 465, 55, 26};
inline constexpr tagRect kColourPos{600, 465, 50, 26};
inline constexpr tagRect kColourName{660, 465, 90, 26};
inline constexpr tagRect kColourCodeLabel{760, 465, 60, 26};
inline constexpr tagRect kColourCode{820, 465, 60, 26};
inline constexpr tagRect kColourTarget{890, 465, 80, 26};
inline constexpr tagRect kAddColour{980, 464, 70, 28};
inline constexpr tagRect kColourCountLabel{545, 500, 60, 26};
inline constexpr tagRect kColourCount{605, 500, 50, 26};
inline constexpr tagRect kColourEntriesLabel{665, 500, 75, 26};
inline constexpr tagRect kColourEntries{740, 500, 310, 26};

inline constexpr tagRect kAutoReply{10, 540, 100, 26};
inline constexpr tagRect kSend{450, 539, 80, 28};

// Concurrency test.
inline constexpr tagRect kTestGroup{545, 535, 575, 64};
inline constexpr tagRect kIntervalLabel{555, 562, 45, 26};
inline constexpr tagRect kInterval{600, 562, 60, 26};
inline constexpr tagRect kCountLabel{680, 562, 45, 26};
inline constexpr tagRect kCount{725, 562, 70, 26};
inline constexpr tagRect kStartTest{820, 561, 100, 28};

}  // namespace usernet::geometry
