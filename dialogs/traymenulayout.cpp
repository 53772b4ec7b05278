#include "dialogs/traymenulayout.h"

#include <algorithm>

CTrayMenuLayout::CTrayMenuLayout() {
  m_items = {
      {"系统设置", {}, false},
      {"连接管理", {}, false},
      {"分隔线", {}, true},
      {"退出", {}, false},
      {"  ", {}, false},
  };
  InitialLayout(0, 1, kWidth);
}

void CTrayMenuLayout::InitialLayout(int sampleTextHeight, int scale, int width) {
  const int h = sampleTextHeight * scale + 20;
  int i = 0;
  for (auto& item : m_items) {
    item.rect = {0, i * h, width, (i + 1) * h};
    ++i;
  }
}

void CTrayMenuLayout::PaintLayout(int width) {
  int y = 0;
  for (auto& item : m_items) {
    const int h = item.separator ? kSeparatorHeight : kItemHeight;
    item.rect = {0, y, width, y + h};
    y += h;
  }
}

int CTrayMenuLayout::PaintHeight() const {
  int y = 0;
  for (const auto& item : m_items) y += item.separator ? kSeparatorHeight : kItemHeight;
  return y;
}

int CTrayMenuLayout::DisplayScale(int dpiX, int dpiY) { return std::max({dpiX / 96, dpiY / 96, 1}); }

bool CTrayMenuLayout::MouseMove(int x, int y) {
  bool changed = false;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    if (m_items[static_cast<std::size_t>(i)].rect.Contains(x, y) && i != m_nHover) {
      m_nHover = i;
      changed = true;
    }
  }
  return changed;
}

bool CTrayMenuLayout::MouseLeave() {
  const bool changed = m_nHover != -1;
  m_nHover = -1;
  return changed;
}

bool CTrayMenuLayout::ShowsHoverFrame() const {
  return m_nHover >= 0 && m_nHover < static_cast<int>(m_items.size()) &&
         !m_items[static_cast<std::size_t>(m_nHover)].separator;
}

tagMenuRect CTrayMenuLayout::HoverFrame(const tagMenuRect& item) {
  return {item.left + kHoverInsetX, item.top + kHoverInsetY, item.right - kHoverInsetX, item.bottom - kHoverInsetY};
}

CTrayMenuLayout::Action CTrayMenuLayout::ClickAction() const {
  switch (m_nHover) {
    case 0:
      return Action::kToggleBoardSet;
    case 1:
      return Action::kToggleUserNet;
    case 3:
      return Action::kQuit;
    default:
      return Action::kNone;
  }
}

void CTrayMenuLayout::Place(int x, int y, int width, int height, const tagMenuRect& screen, int& left, int& top) {
  left = x + kPointerGap;
  top = y - height - kPointerGap;
  // A panel at the top of the screen would put the menu above the screen.
  if (top < screen.top) top = y + kPointerGap;
  if (left + width > screen.right) left = screen.right - width;
  if (left < screen.left) left = screen.left;
}
