// The batch recognition request: the document the bench sends and saves as a
// ".in" file, and the reader that turns a saved one back into analysed strokes.
// A stroke travels by its index: its first point's pressure is index / scale, which
// the service hands back in its items' "F" lists.
//
// Threads: plain functions over lists the caller owns; any thread.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "bench/benchrecords.h"

namespace qz::bench {
// Stroke index scale: from the settings when there are some, else 1000000.
int StrokeIndexScale();
using TraceFn = std::function<void(std::string_view)>;
}  // namespace qz::bench

// The request JSON (UTF-8, no white space). With onlyInSet the strokes whose index is
// in ids are written, without it those whose index is not. rawTrajectory writes raw
// points without "e", otherwise key points with their classes. numberByOutput numbers
// the first pressure by strokes written so far instead of the stroke's own index.
std::string buildRecgRequestJson(const HWStrokeList& strokes, const std::set<int>& ids, bool onlyInSet,
                                 bool rawTrajectory, bool numberByOutput);

// Appends the strokes of a saved request (UTF-8 JSON) to strokes, each numbered by
// its position and analysed. A stroke without "x" or "y", or whose "y", "t" or "e"
// list differs in length from "x", is passed over. Returns the number appended;
// an unparsable text traces "Error before: [...]" and appends nothing.
int parseRecgRequestFile(std::string_view text, HWStrokeList& strokes, const qz::bench::TraceFn& trace = {});
