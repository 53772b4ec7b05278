// The hub's board registry: every board that identified itself since start, in
// order of creation and by id, with the online, offline, look-up and sweep rules.
//
// Not locked by itself: every method runs under the lock of whoever owns it (in
// the program, the meeting registry, which owns it and guards it with its own
// lock, and posts nothing while holding it). That lock guards the sweep's misses
// too, which are the registry's and not the records'.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/qzboardinfo.h"
#include "net/serversettings.h"

class CBoardRegistry {
 public:
  static constexpr int kPaletteSize = 16;
  static constexpr int kMissesToDrop = 5;

  // settings: numbers and join times of new records.
  explicit CBoardRegistry(CServerSettings settings = CServerSettings{}) : m_settings(settings) {}
  CBoardRegistry(const CBoardRegistry&) = delete;
  CBoardRegistry& operator=(const CBoardRegistry&) = delete;

  // The colour of palette entry i (red in the low byte).
  static std::uint32_t PaletteColor(int index);

  // A board identified itself. Creates the record when missing; the record (a
  // dropped one included) goes online on the connection. Never null.
  std::shared_ptr<tagQZBoardInfo> Online(std::uint32_t connId, const std::string& boardId, int mode,
                                         bool keepFrameValue);
  // As Online, but a known frame value (0 or more) is kept and a missing one takes
  // the given value. A dropped record is revived too.
  std::shared_ptr<tagQZBoardInfo> OnlineWithSeq(std::uint32_t connId, const std::string& boardId, int mode,
                                                int frameValue);
  // The record goes offline when the connection is its current one; returns it
  // then (to be posted), otherwise null.
  std::shared_ptr<tagQZBoardInfo> Offline(std::uint32_t connId, const std::string& boardId);

  std::shared_ptr<tagQZBoardInfo> Find(const std::string& boardId) const;
  std::shared_ptr<tagQZBoardInfo> FindOnline(const std::string& boardId) const;  // state 2 only
  std::shared_ptr<tagQZBoardInfo> FindLive(const std::string& boardId) const;    // states 0, 1, 2
  std::vector<std::shared_ptr<tagQZBoardInfo>> GetBoards() const;
  std::size_t Size() const { return m_vecBoards.size(); }
  // How many sweeps in a row found the board offline without a member; 0 for an
  // unknown id.
  int Misses(const std::string& boardId) const;

  // One pass of the board sweep: offline boards without a member count misses and
  // are dropped at the fifth; records dropped before this pass are removed. Returns
  // how many records were removed.
  int Sweep(const std::function<bool(const std::string& boardId)>& hasMember);

  // Empties the registry (shut-down); holders of records keep theirs.
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<tagQZBoardInfo> board;
    int misses = 0;  // sweeps in a row that found the board offline without a member
  };
  // The board's entry, created with its record when missing.
  Entry& FindOrCreate(const std::string& boardId);
  static void GoOnline(Entry& entry, std::uint32_t connId, int mode);

  std::vector<std::shared_ptr<tagQZBoardInfo>> m_vecBoards;  // in order of creation
  std::map<std::string, Entry> m_mapBoards;                    // the same records by id
  int m_nPaletteIndex = -1;
  const CServerSettings m_settings;
};
