// The board set-up dialog's pen handling without a window: which pen records
// are kept, and the quadratic curve pieces to draw through the newest three
// points, with their step counts and the box to repaint. No toolkit; the
// dialog's UI thread.
#pragma once

#include <optional>
#include <vector>

#include "common/timedpoint.h"
#include "device/kmtdapplib.h"

class CBoardStroke {
 public:
  struct PointF {
    float x = 0;
    float y = 0;
  };
  struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  struct Curve {
    std::vector<PointF> points;  // the start, then one point a step
    Box box;                     // the drawn points widened by 5 pixels
  };
  // The drawing area in its own pixels.
  struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };

  explicit CBoardStroke(float penWidth = 2.0f) : m_penWidth(penWidth) {}

  // Takes one pen record; returns the curves to draw, in order. Pen-down is kept
  // only in pen mode 1; moves and the pen-up only while the pen is down; a move
  // of kind 5 is taken twice; the pen-up is taken twice and ends the stroke.
  std::vector<Curve> OnPen(const QZPenRecord& record, int penMode, const Area& area);

  bool PenDown() const { return m_penDown; }
  const std::vector<CTimedPoint>& Points() const { return m_points; }

  // The curve through the newest three points (nullopt with fewer).
  std::optional<Curve> CurveOfLastThree(const Area& area) const;

  static float PenWidthFromPressure(float pressure, float base);
  // Steps for a curve whose start and end lie d apart (summed axis distances,
  // rounded), given the pen widths at its two ends.
  static int CurveSteps(int d, float w1, float w2);

 private:
  float m_penWidth;
  bool m_penDown = false;
  std::vector<CTimedPoint> m_points;
};
