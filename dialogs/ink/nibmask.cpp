#include "dialogs/ink/nibmask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

CNibMask::CNibMask(int diameter)
    : m_nDiameter(std::clamp(diameter, kMinDiameter, kMaxDiameter)),
      m_nSize(m_nDiameter + 2),
      m_nRadius((m_nDiameter + 1) / 2),
      m_nInterval(kPhases * std::max(1, (m_nDiameter - 2) >> kShift)),
      m_vecTable(static_cast<std::size_t>(kPhases * kPhases * m_nSize * m_nSize)) {
  // The opaque core reaches half - 2 pixels from the centre; the edge fades out
  // over the next two pixels.
  const double half = (m_nDiameter + 1) / 2.0;
  for (int i = 0; i < kPhases; ++i) {
    for (int j = 0; j < kPhases; ++j) {
      std::uint8_t* grid = m_vecTable.data() + (i * kPhases + j) * Cells();
      for (int r = 0; r < m_nSize; ++r) {
        for (int c = 0; c < m_nSize; ++c) {
          const double dx = i / static_cast<double>(kPhases) + half - 0.5 - c;
          const double dy = j / static_cast<double>(kPhases) + half - 0.5 - r;
          const double e = std::sqrt(dx * dx + dy * dy) - half + 2.0;
          int value = 0;
          if (e <= 0.0) {
            value = 255;
          } else if (e < 2.0) {
            value = static_cast<int>(std::exp(-e * e) * 255.0);
          }
          grid[r * m_nSize + c] = static_cast<std::uint8_t>(value);
        }
      }
    }
  }
}
