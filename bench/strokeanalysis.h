// Reduces one pen stroke to its key points, nodes (segments between key points with
// direction, turn and length) and joints (where the stroke really bends, with the
// arms on both sides). The three passes run in this order on one stroke; the mark
// detectors read what they leave.
//
// Threads: plain functions on a stroke the caller owns; no shared state.
#pragma once

#include <string>
#include <vector>

struct tagHWStrokeStruct;

// Thresholds of the passes, in page pixels and degrees.
namespace qz::bench {
inline constexpr int kKeyStep = 12;          // nearer points merge into the anchor
inline constexpr int kSpaceLength = 59;      // accumulated length that makes a space point
inline constexpr float kCornerTurn = 90.0f;
inline constexpr float kBreakTurn = 30.0f;
inline constexpr int kDeflection = 30;       // accumulated whole degrees
inline constexpr float kShortSegment = 12.0f;
inline constexpr float kJointTurn = 30.0f;   // strictly more makes a joint

// Degrees of (dx, dy) from +x towards +y, in [0, 360).
float StrokeDirection(int dx, int dy);
// Brought into (-180, 180].
float NormaliseTurn(float turn);
}  // namespace qz::bench

// Picks and classifies the key points; nothing for a missing stroke or one that
// already has key points.
void calStrokeKeyPoints(tagHWStrokeStruct* stroke);
// Nodes, bounding box, total length and turns; nothing without key points.
void calStrokeNodes(tagHWStrokeStruct* stroke);
// Joints and the significant nodes; nothing with fewer than two nodes.
void calStrokeJoints(tagHWStrokeStruct* stroke);
// The three passes in order, after a reset: what the bench runs on a stroke it
// (re)analyses.
void AnalyseStroke(tagHWStrokeStruct* stroke);

// The bench's trace of an analysed stroke, line by line: "Nodes==>", a line per
// node named by its index field and the key point it ends at, the stroke's
// turns and length, then a line per joint named by its key-point index and its
// node position.
std::vector<std::string> StrokeTraceLines(const tagHWStrokeStruct& stroke);
