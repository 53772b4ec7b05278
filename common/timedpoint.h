// A pen point with its time stamp, as the board set-up dialog and the bench keep it.
#pragma once

class CTimedPoint {
 public:
  CTimedPoint() = default;
  CTimedPoint(int x, int y, float normX, float normY, float weight, int time)
      : m_x(x), m_y(y), m_fNormX(normX), m_fNormY(normY), m_fWeight(weight), m_nTime(time) {}
  CTimedPoint(int x, int y, float normX, float normY, float weight, int time, int pointClass,
              int mergedCount)
      : m_x(x),
        m_y(y),
        m_fNormX(normX),
        m_fNormY(normY),
        m_fWeight(weight),
        m_nTime(time),
        m_nPointClass(pointClass),
        m_nMergedCount(mergedCount) {}

  int m_x = 0;              // pen x in board units (the bench: pixels)
  int m_y = 0;              // pen y
  float m_fNormX = 0;       // x scaled to the output area
  float m_fNormY = 0;       // y scaled to the output area
  float m_fWeight = 0;      // pressure; the bench uses 1.0
  int m_nTime = 0;          // milliseconds
  int m_nPointClass = -1;   // class from the stroke analysis; -1 unclassified
  int m_nMergedCount = 0;   // neighbouring points merged into this one
};
