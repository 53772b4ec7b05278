// What the board server, the work server and the board registry read of the
// configuration while they run, handed to them at construction instead of each
// call reaching for the process's configuration object. A small view over the
// program's CServerConfig; without one (a tool that runs a server alone) it
// stands for the documented defaults.
//
// Threads: any thread. Every value it reads is either fixed before the servers
// start or atomic (limits, flags, ranges, counters) in the configuration.
#pragma once

#include <cstdint>
#include <string>

#include "common/serverconfig.h"

class CServerSettings {
 public:
  // config must outlive every holder of this view; null: the defaults.
  explicit CServerSettings(CServerConfig* config = nullptr) : m_pConfig(config) {}

  // Bounds on what one peer can make the server hold, as they are now (tests
  // change them while servers run).
  tagServerLimits Limits() const;

  // Board ranges every board's mode-and-size command overwrites; a zero range is
  // ignored, since points are divided by the ranges. Without a configuration the
  // defaults stay.
  int XRange() const;
  int YRange() const;
  void SetRanges(int xRange, int yRange, int pressureRange) const;
  // The pen points' de-duplication distances.
  int DedupX() const;
  int DedupY() const;
  // Divisor of the stroke index in the first p element of a stroke.
  int IndexScale() const;
  // Whether and what to answer a board's command 0x0E.
  bool ReplyTo0E() const;
  std::string Reply0ECmd() const;
  // The shared id counter that numbers board records and work clients.
  int NextId() const;
  // The program's time base: tick now and the start tick, wrapping ms.
  static std::uint32_t TickNow();
  std::uint32_t StartTick() const;
  // Whether a meeting's name or key text is the configured Param (never without
  // a configuration).
  bool MatchParam(const std::string& text) const;

 private:
  CServerConfig* m_pConfig;
};
