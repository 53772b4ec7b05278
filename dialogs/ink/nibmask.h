// The coverage table of one round nib: for each of the 8 x 8 sub-pixel phases,
// how much (0 to 255) the nib covers each pixel of its size x size cell grid.
// Built once per diameter so that stamping is only table reads.
//
// Threads: immutable after construction; any thread may read it.
#pragma once

#include <cstdint>
#include <vector>

class CNibMask {
 public:
  static constexpr int kShift = 3;               // sub-pixels per pixel: 1 << kShift
  static constexpr int kPhases = 1 << kShift;    // sub-pixel positions per axis
  static constexpr int kMinDiameter = 1;
  static constexpr int kMaxDiameter = 20;

  // The nib of this diameter (clamped to 1..20). Throws std::bad_alloc when the
  // table cannot be allocated.
  explicit CNibMask(int diameter);

  int Diameter() const { return m_nDiameter; }
  int Size() const { return m_nSize; }          // diameter + 2
  int Radius() const { return m_nRadius; }      // pixels from the grid's corner to its centre
  int StampInterval() const { return m_nInterval; }  // sub-pixel steps between stamps
  int Cells() const { return m_nSize * m_nSize; }

  // The size x size grid of the phase (x phase, y phase), row by row.
  const std::uint8_t* Grid(int xPhase, int yPhase) const {
    return m_vecTable.data() + (xPhase * kPhases + yPhase) * Cells();
  }
  // Coverage of cell (row, column) at the phase.
  int At(int xPhase, int yPhase, int row, int column) const { return Grid(xPhase, yPhase)[row * m_nSize + column]; }

 private:
  int m_nDiameter;
  int m_nSize;
  int m_nRadius;
  int m_nInterval;
  std::vector<std::uint8_t> m_vecTable;
};
