// The single-board view's drawing: a fixed page, the pen path smoothed into
// quadratic curves and drawn through the ink engine, at most 15 new points per
// pass, keys that clear the page or close the view.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dialogs/drawregion.h"

class CDrawCursor;
class CInkCanvas;
class CPixelBuffer;
struct tagQZBoardInfo;

// What the pass asks of its view. Called on the drawing thread; both only post.
class IDrawOneSink {
 public:
  virtual ~IDrawOneSink() = default;
  // Asks the UI thread to repaint the rectangle (client pixels).
  virtual void Repaint(const tagDrawRect& rect) = 0;
  // Asks the UI thread to close the view.
  virtual void RequestClose() = 0;
};

class CDrawOnePass {
 public:
  static constexpr tagDrawRect kPage{0, 0, 1404, 1987};
  static constexpr int kCurveStep = 3;
  static constexpr int kBrushSize = 3;
  static constexpr int kMaxPointsPerPass = 15;
  static constexpr int kRepaintMargin = 10;
  static constexpr std::uint32_t kBackground = kDrawBackground;
  static constexpr std::uint32_t kWhite = 0xFFFFFF;
  // Soft keys of a key-down point.
  static constexpr int kClearSoftKey = 65;
  static constexpr int kCloseSoftKey = 66;

  enum class Result { kIdle, kDrew, kEnd };

  // A point for the canvas: kind 0 starts the stroke, 1 continues it.
  struct tagCurvePoint {
    int x = 0;
    int y = 0;
    int kind = 0;
    bool operator==(const tagCurvePoint&) const = default;
  };
  // What the newest drawing points (oldest first) add to the stroke: with two,
  // its start at their midpoint; with three or more, the quadratic curve from
  // the midpoint of the oldest two to the midpoint of the newest two, bent by
  // the middle point, one canvas point per curve step of its length.
  static std::vector<tagCurvePoint> CurvePoints(const std::vector<tagPagePoint>& points);

  // Draws the board from the cursor it shares with the multi-board view into
  // the picture through the canvas (slot 0), holding the picture lock while it
  // draws. None of the references is owned; all must outlive the pass.
  CDrawOnePass(std::shared_ptr<tagQZBoardInfo> board, std::shared_ptr<CDrawCursor> cursor, bool landscape,
               CPixelBuffer& picture, std::mutex& pictureLock, CInkCanvas& canvas, IDrawOneSink& sink);

  // Background and a white page, and a repaint of the whole picture. Any one thread.
  void PreparePage();
  // Before the first pass: the board is drawn again from its packet base.
  void Begin();
  // One pass: kEnd when the board was dropped, kIdle when it had no new point.
  Result RunPass();
  // After the last pass: the cursor goes back to the packet base and the
  // multi-board view may draw the board again.
  void End();

  const tagBoardDrawState& State() const { return m_state; }

 private:
  void DrawPoint();
  void ClearPage();

  std::shared_ptr<tagQZBoardInfo> m_board;
  std::shared_ptr<CDrawCursor> m_cursor;
  bool m_bLandscape;
  CPixelBuffer& m_picture;
  std::mutex& m_pictureLock;
  CInkCanvas& m_canvas;
  IDrawOneSink& m_sink;
  tagBoardDrawState m_state;
};
