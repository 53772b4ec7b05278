#include "common/useranswerinfo.h"

#include "platform/clock.h"

tagUserAnswerInfo::tagUserAnswerInfo(std::string boardKey, int kind, std::string questionId)
    : m_strBoardKey(std::move(boardKey)),
      m_dwCreateTick(GetTickCount()),
      m_dwStartTick(m_dwCreateTick),
      m_dwLastTick(m_dwCreateTick),
      m_nKind(kind),
      m_strQuestionId(std::move(questionId)) {}

void tagUserAnswerInfo::StartTiming() {
  m_dwStartTick = m_dwLastTick = GetTickCount();
}

void tagUserAnswerInfo::AddElapsed() {
  const std::uint32_t now = GetTickCount();
  m_dwLastTick = now;
  m_nSeconds += static_cast<int>((now - m_dwStartTick) / 1000U);
  m_dwStartTick = now;
}
