// The tray pop-up menu without a window: its items, where each one lies, which
// item the pointer is over, what a click on it does and where the menu opens.
// The widget (traymenu.h) only paints and forwards the mouse.
#pragma once

#include <string>
#include <vector>

#include "common/rect.h"

// Integer rectangle in client or screen pixels; right and bottom exclusive.
using tagMenuRect = tagIntRect;

struct RichMenuItem {
  std::string text;  // UTF-8
  tagMenuRect rect;  // client coordinates; rewritten by every paint layout
  bool separator = false;
};

class CTrayMenuLayout {
 public:
  enum class Action { kNone, kToggleBoardSet, kToggleUserNet, kQuit };

  // Heights of the painted items.
  static constexpr int kItemHeight = 30;
  static constexpr int kSeparatorHeight = 1;
  // Where the text starts, and the hover frame's inset.
  static constexpr int kTextIndent = 30;
  static constexpr int kHoverInsetX = 4;
  static constexpr int kHoverInsetY = 2;
  // Offset of the menu from the pointer.
  static constexpr int kPointerGap = 4;
  static constexpr int kWidth = 150;

  // The five items, in order, with the layout of the first show. Any thread.
  CTrayMenuLayout();

  const std::vector<RichMenuItem>& Items() const { return m_items; }

  // The layout before the first paint: every item (the separator too) gets the
  // sample text's height times the display scale plus 20.
  void InitialLayout(int sampleTextHeight, int scale, int width);
  // The layout every paint uses: normal items 30 pixels, the separator 1.
  void PaintLayout(int width);
  // Height of the paint layout: what the window needs so that nothing is cut.
  int PaintHeight() const;

  // The display scale from the screen's dots per inch: the larger of the two
  // truncated quotients by 96, at least 1.
  static int DisplayScale(int dpiX, int dpiY);

  // The pointer moved to (x, y) in client coordinates: true when the hover
  // index changed (the menu must repaint).
  bool MouseMove(int x, int y);
  // The pointer left the window: true when the hover index changed.
  bool MouseLeave();
  int HoverIndex() const { return m_nHover; }
  // Whether the hovered item gets the hover frame (never the separator).
  bool ShowsHoverFrame() const;
  // The hover frame of an item: its rectangle shrunk by the insets.
  static tagMenuRect HoverFrame(const tagMenuRect& item);

  // What a left button release does: decided by the hover index, not by where
  // the button went up.
  Action ClickAction() const;

  // Top-left of the menu of the given size for a pointer at (x, y) on a screen
  // area: 4 pixels right of the pointer with its bottom 4 pixels above it; when
  // that would leave the screen at the top, 4 pixels below the pointer; kept
  // inside the screen's left and right edges.
  static void Place(int x, int y, int width, int height, const tagMenuRect& screen, int& left, int& top);

 private:
  std::vector<RichMenuItem> m_items;
  int m_nHover = -1;
};
