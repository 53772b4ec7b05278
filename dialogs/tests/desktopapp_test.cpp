#include "dialogs/desktopapp.h"

#include <gtest/gtest.h>

TEST(DesktopApp, RunsWithADesktopOnlyWhenADisplayIsNamedAndNotVetoed) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* headless;
    bool desktop;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {"", "", nullptr, false},
      {":0", nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true},
      {":0", nullptr, "1", false},
      {":0", nullptr, "0", true},    // only "1" asks for headless
      {":0", nullptr, "yes", true},
      {nullptr, nullptr, "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CDesktopApp::WantsDesktop(c.display, c.wayland, c.headless), c.desktop)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.headless ? c.headless : "-");
  }
}

TEST(DesktopApp, TriesTheSessionsPlatformFirstAndOffscreenLast) {
  struct Case {
    const char* wayland;
    const char* session;
    const char* platforms;
  } cases[] = {
      {nullptr, nullptr, "xcb;wayland;offscreen"},
      {"wayland-0", "wayland", "wayland;xcb;offscreen"},
      {"wayland-0", "x11", "xcb;wayland;offscreen"},
      {"", "wayland", "xcb;wayland;offscreen"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(CDesktopApp::PlatformFallback(c.wayland, c.session), c.platforms)
        << (c.wayland ? c.wayland : "-") << " " << (c.session ? c.session : "-");
  }
}
