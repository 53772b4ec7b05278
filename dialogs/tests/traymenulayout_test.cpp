#include "dialogs/traymenulayout.h"

#include <gtest/gtest.h>

namespace {

using Action = CTrayMenuLayout::Action;

TEST(TrayMenuLayout, ItemsInOrder) {
  const CTrayMenuLayout layout;
  const auto& items = layout.Items();
  ASSERT_EQ(items.size(), 5u);
  const char* texts[] = {"系统设置", "连接管理", "分隔线", "退出", "  "};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, texts[i]) << i;
    EXPECT_EQ(items[i].separator, i == 2) << i;
  }
}

TEST(TrayMenuLayout, InitialLayoutScalesTheSampleTextHeight) {
  struct Case {
    int dpiX, dpiY, textHeight;
    int expectItemHeight;
  } cases[] = {
      {96, 96, 17, 37},    // scale 1: text height plus 20
      {191, 120, 17, 37},  // still scale 1: truncated quotients
      {192, 96, 17, 54},   // scale 2 from the larger quotient
      {72, 72, 12, 32},    // below 96 DPI the scale stays 1
  };
  for (const auto& c : cases) {
    CTrayMenuLayout layout;
    layout.InitialLayout(c.textHeight, CTrayMenuLayout::DisplayScale(c.dpiX, c.dpiY), 150);
    int top = 0;
    for (const auto& item : layout.Items()) {
      EXPECT_EQ(item.rect, (tagMenuRect{0, top, 150, top + c.expectItemHeight})) << c.dpiX << "x" << c.dpiY;
      top += c.expectItemHeight;
    }
  }
}

TEST(TrayMenuLayout, PaintLayoutGivesThirtyPixelItemsAndAOnePixelSeparator) {
  CTrayMenuLayout layout;
  layout.InitialLayout(40, 2, 150);
  layout.PaintLayout(150);
  const tagMenuRect expect[] = {{0, 0, 150, 30}, {0, 30, 150, 60}, {0, 60, 150, 61}, {0, 61, 150, 91}, {0, 91, 150, 121}};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(layout.Items()[i].rect, expect[i]) << i;
  EXPECT_EQ(layout.PaintHeight(), 121);
  EXPECT_EQ(CTrayMenuLayout::HoverFrame(expect[1]), (tagMenuRect{4, 32, 146, 58}));
}

TEST(TrayMenuLayout, HoverAndClickFollowThePointer) {
  // Each row: the pointer moves to y (x inside), then the button goes up.
  struct Case {
    int y;
    bool repaint;  // the hover index changed
    int hover;
    bool frame;
    Action click;
  } steps[] = {
      {10, true, 0, true, Action::kToggleBoardSet},   // "系统设置"
      {20, false, 0, true, Action::kToggleBoardSet},  // same item: no repaint
      {45, true, 1, true, Action::kToggleUserNet},    // "连接管理"
      {60, true, 2, false, Action::kNone},            // the separator: no frame, no action
      {75, true, 3, true, Action::kQuit},             // "退出"
      {100, true, 4, true, Action::kNone},            // the blank item: a frame, no action
      {500, false, 4, true, Action::kNone},           // below every item: hover stays
  };
  CTrayMenuLayout layout;
  layout.PaintLayout(150);
  for (const auto& s : steps) {
    EXPECT_EQ(layout.MouseMove(20, s.y), s.repaint) << s.y;
    EXPECT_EQ(layout.HoverIndex(), s.hover) << s.y;
    EXPECT_EQ(layout.ShowsHoverFrame(), s.frame) << s.y;
    EXPECT_EQ(layout.ClickAction(), s.click) << s.y;
  }
  EXPECT_TRUE(layout.MouseLeave());
  EXPECT_EQ(layout.HoverIndex(), -1);
  EXPECT_EQ(layout.ClickAction(), Action::kNone);  // a click after leaving does nothing
  EXPECT_FALSE(layout.MouseLeave());
}

TEST(TrayMenuLayout, PlacementKeepsTheMenuOnTheScreen) {
  const tagMenuRect screen{0, 0, 1024, 768};
  struct Case {
    const char* what;
    int x, y;
    int left, top;
  } cases[] = {
      {"panel at the bottom: above the pointer, to its right", 500, 760, 504, 760 - 121 - 4},
      {"panel at the top: below the pointer", 500, 10, 504, 14},
      {"exactly fits above", 500, 125, 504, 0},
      {"one pixel short: below", 500, 124, 504, 128},
      {"right edge: moved left to stay on the screen", 1020, 700, 1024 - 150, 700 - 125},
  };
  for (const auto& c : cases) {
    int left = -1;
    int top = -1;
    CTrayMenuLayout::Place(c.x, c.y, 150, 121, screen, left, top);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(top, c.top) << c.what;
  }
}

}  // namespace
