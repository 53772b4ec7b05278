// A member's answer to one question. Owned by its member record; the hub's
// question and key flows change it on the UI thread.
#pragma once

#include <cstdint>
#include <string>

struct tagUserAnswerInfo {
  // Timing starts at creation. Any thread.
  tagUserAnswerInfo(std::string boardKey, int kind, std::string questionId);

  // Opens a new timing interval now.
  void StartTiming();
  // Closes the current interval: its whole seconds are added and a new one
  // starts now. Tick values wrap; the difference is taken unsigned.
  void AddElapsed();

  std::string m_strBoardKey;
  std::uint32_t m_dwCreateTick = 0;
  std::uint32_t m_dwStartTick = 0;
  std::uint32_t m_dwLastTick = 0;
  int m_nSeconds = 0;
  int m_nKind = -1;
  std::string m_strQuestionId;
  std::string m_strAnswer;       // letters, "T"/"F" or recognised text
  std::string m_strRightAnswer;  // filled when judged
  std::string m_strPending;      // chosen or recognised, not yet submitted
  std::string m_strDetail1;
  std::string m_strDetail2;
  int m_nDetailValue = 0;
  int m_nResult = -1;  // -1 not judged, 0 right, 1 wrong, 2 no answer, 3 answered
};
