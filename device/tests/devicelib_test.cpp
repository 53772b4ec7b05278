#include "device/devicelib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "boardproto/boardcmd.h"
#include "tools/pty/ptyboardsim.h"

namespace {
using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

// Everything the device delivered, from its reader thread.
struct Recorder {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<QZPenRecord> pens;
  std::vector<int> deviceEvents;
  std::vector<QZCmdReply> replies;
  std::vector<int> hardKeys;
  std::vector<int> softKeys;

  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, kDeadline, pred);
  }
  template <class F>
  void Add(F f) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      f();
    }
    cv.notify_all();
  }

  static int OnPen(const QZPenRecord* r, void* u) {
    auto* self = static_cast<Recorder*>(u);
    self->Add([&] { self->pens.push_back(*r); });
    return 0;
  }
  static int OnDevice(const QZDeviceEvent* e, void* u) {
    auto* self = static_cast<Recorder*>(u);
    self->Add([&] { self->deviceEvents.push_back(e->code); });
    return 0;
  }
  static int OnCmd(const QZCmdReply* r, void* u) {
    auto* self = static_cast<Recorder*>(u);
    self->Add([&] { self->replies.push_back(*r); });
    return 0;
  }
  static int OnHard(int key, void* u) {
    auto* self = static_cast<Recorder*>(u);
    self->Add([&] { self->hardKeys.push_back(key); });
    return 0;
  }
  static int OnSoft(int key, void* u) {
    auto* self = static_cast<Recorder*>(u);
    self->Add([&] { self->softKeys.push_back(key); });
    return 0;
  }
};

class DeviceLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    sim.SetRanges(1000, 500, 1000);
    lib.SetDevicePath(sim.Path());
    lib.RegisterPenCallBack(&Recorder::OnPen, &rec);
    lib.RegisterDeviceCallBack(&Recorder::OnDevice, &rec);
    lib.RegisterCmdCallBack(&Recorder::OnCmd, &rec);
    lib.RegisterHardKeyCallBack(&Recorder::OnHard, &rec);
    lib.RegisterSoftKeyCallBack(&Recorder::OnSoft, &rec);
  }
  void TearDown() override { lib.ResetLib(); }

  // Opens and waits for the board's identity, which also carries its ranges.
  void OpenIdentified() {
    ASSERT_EQ(lib.OpenDevice(4), 1);
    ASSERT_TRUE(rec.Wait([&] { return !rec.deviceEvents.empty(); }));
  }

  CPtyBoardSimulator sim;
  Recorder rec;
  CDeviceLib lib;
};

TEST_F(DeviceLibTest, OpenAsksForTheIdentityAndTheSerialArrivesAsInfoEvent) {
  sim.SetSerial("RJM2QT19490007");
  OpenIdentified();
  EXPECT_EQ(lib.GetConnectState(), 1);
  EXPECT_EQ(rec.deviceEvents, std::vector<int>{kQZDevInfoReady});
  QZDeviceInfo info;
  lib.GetDeviceInfo(&info);
  EXPECT_STREQ(info.szSerial, "RJM2QT19490007");
  EXPECT_EQ(info.nPreset, 1);
  EXPECT_EQ(std::string(info.szDeviceName), sim.Path().substr(sim.Path().rfind('/') + 1));
  // The request on the wire: command 0x03 with the byte 2.
  const auto cmds = sim.Commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds[0].cmd, CDeviceLib::kInfoRequestCmd);
  EXPECT_EQ(cmds[0].payload, std::vector<std::uint8_t>{2});
}

TEST_F(DeviceLibTest, PenSubCodesGiveDownMoveUpWithFractionsOfTheArea) {
  lib.SetOutputArea(100, 50, 1100, 550);
  OpenIdentified();
  struct Step {
    const char* what;
    int sub;  // 1 touching, 2 in range, 0 out of range
    int x, y, p;
    int event;  // 0: nothing delivered
    float fracX, fracY, pressure;
    int outX, outY;
  };
  const Step steps[] = {
      {"hovering before the pen touches gives nothing", 2, 300, 300, 0, 0, 0, 0, 0, 0, 0},
      {"a touch without a position starts no stroke", 1, 0, 100, 500, 0, 0, 0, 0, 0, 0},
      {"the first touch puts the pen down", 1, 250, 100, 500, 1, 0.25f, 0.2f, 0.5f, 350, 150},
      {"touching again is a move", 1, 500, 250, 1000, 2, 0.5f, 0.5f, 1.0f, 600, 300},
      {"a move without a position stays where the pen was", 1, 0, 0, 700, 2, 0.5f, 0.5f, 0.7f, 600, 300},
      {"a move with only x stays where the pen was", 1, 900, 0, 700, 2, 0.5f, 0.5f, 0.7f, 600, 300},
      {"a position past the range is held at the edge", 1, 1500, 500, 0, 2, 1.0f, 1.0f, 0.0f, 1100, 550},
      {"in range lifts the pen", 2, 750, 400, 0, 3, 0.75f, 0.8f, 0.0f, 850, 450},
      {"out of range with the pen up gives nothing", 0, 750, 400, 0, 0, 0, 0, 0, 0, 0},
      {"down again", 1, 100, 100, 100, 1, 0.1f, 0.2f, 0.1f, 200, 150},
      {"out of range lifts the pen where it was when it gives no position", 0, 0, 0, 0, 3, 0.1f, 0.2f, 0.0f, 200,
       150},
  };
  std::size_t expected = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(sim.SendRaw(boardcmd::MakePenFrame(boardcmd::kKindPos, s.sub, s.x, s.y, s.p)));
    if (s.event == 0) {
      continue;
    }
    ++expected;
    ASSERT_TRUE(rec.Wait([&] { return rec.pens.size() >= expected; }));
    std::lock_guard<std::mutex> lock(rec.mutex);
    ASSERT_EQ(rec.pens.size(), expected) << "a frame that gives nothing delivered a record";
    const QZPenRecord& r = rec.pens.back();
    EXPECT_EQ(r.event, s.event);
    EXPECT_FLOAT_EQ(r.fracX, s.fracX);
    EXPECT_FLOAT_EQ(r.fracY, s.fracY);
    EXPECT_FLOAT_EQ(r.pressure, s.pressure);
    EXPECT_EQ(r.outX, s.outX);
    EXPECT_EQ(r.outY, s.outY);
    EXPECT_EQ(r.count, static_cast<int>(expected));
  }
}

TEST_F(DeviceLibTest, AMoveThatTurnsBackIsMarkedToBeTakenTwice) {
  OpenIdentified();
  sim.PenDown(100, 100);
  sim.PenMove(200, 100);
  sim.PenMove(300, 100);  // straight on
  sim.PenMove(250, 120);  // turns back
  sim.PenUp(250, 120);
  ASSERT_TRUE(rec.Wait([&] { return rec.pens.size() >= 5; }));
  std::lock_guard<std::mutex> lock(rec.mutex);
  std::vector<int> kinds;
  for (const auto& r : rec.pens) {
    kinds.push_back(r.kind);
  }
  EXPECT_EQ(kinds, (std::vector<int>{0, 0, 0, 5, 0}));
}

TEST_F(DeviceLibTest, KeysRepliesAndChatterAreSortedToTheirCallbacks) {
  OpenIdentified();
  sim.Key(3, 0);
  sim.Key(0, 7);
  sim.SendRaw(boardcmd::MakeCmdFrame(boardcmd::kCmdReply, std::string("x")));  // network-side chatter
  const std::vector<std::uint8_t> body{0, 0, 10, 0, 0, 1, 0x22, 0xC3, 1, 8, 'a', '1', '2', '3', '4', '5', '6', '7', '8'};
  sim.SendRaw(boardcmd::MakeCmdFrame(0x32, body.data(), static_cast<int>(body.size())));
  ASSERT_TRUE(rec.Wait([&] { return !rec.replies.empty(); }));
  std::lock_guard<std::mutex> lock(rec.mutex);
  EXPECT_EQ(rec.hardKeys, std::vector<int>{3});
  EXPECT_EQ(rec.softKeys, std::vector<int>{7});
  ASSERT_EQ(rec.replies.size(), 1u);
  EXPECT_EQ(rec.replies[0].code, 50);
  ASSERT_EQ(rec.replies[0].length, static_cast<int>(body.size()));
  EXPECT_EQ(std::vector<std::uint8_t>(rec.replies[0].body, rec.replies[0].body + body.size()), body);
}

TEST_F(DeviceLibTest, ModeAndSizeFramesChangeTheRangesOnlyWhenTheyAskToApply) {
  OpenIdentified();  // ranges 1000 x 500, pressure 1000
  struct Case {
    const char* what;
    int apply;
    float fracX, fracY, pressure;  // of a pen-down at (250, 100) with p 500 afterwards
  };
  const Case cases[] = {
      {"apply byte 0 takes the new ranges", 0, 0.125f, 0.1f, 0.25f},
      {"apply byte 1 takes them too", 1, 0.125f, 0.1f, 0.25f},
      {"apply byte 2 leaves the ranges alone", 2, 0.25f, 0.2f, 0.5f},
      {"apply byte 255 leaves them alone", 255, 0.25f, 0.2f, 0.5f},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sim.SendRaw(boardcmd::MakeModeSizeFrame(3, 1000, 500, 1000, 1, 0)));
    ASSERT_TRUE(sim.SendRaw(boardcmd::MakeModeSizeFrame(3, 2000, 1000, 2000, 1, c.apply)));
    ASSERT_TRUE(sim.PenDown(250, 100, 500));
    ASSERT_TRUE(sim.PenUp(250, 100));
    seen += 2;
    ASSERT_TRUE(rec.Wait([&] { return rec.pens.size() >= seen; }));
    std::lock_guard<std::mutex> lock(rec.mutex);
    const QZPenRecord& down = rec.pens[seen - 2];
    ASSERT_EQ(down.event, 1);
    EXPECT_FLOAT_EQ(down.fracX, c.fracX);
    EXPECT_FLOAT_EQ(down.fracY, c.fracY);
    EXPECT_FLOAT_EQ(down.pressure, c.pressure);
  }
}

TEST_F(DeviceLibTest, TheBoardsHeartbeatIsAnsweredAsTheBoardServerAnswersIt) {
  OpenIdentified();
  const std::size_t before = sim.Commands().size();
  ASSERT_TRUE(sim.SendRaw(boardcmd::MakeCmdFrame(boardcmd::kCmdReply, std::string("x"))));
  ASSERT_TRUE(sim.WaitForCommands(before + 1, kDeadline));
  const auto cmds = sim.Commands();
  ASSERT_EQ(cmds.size(), before + 1);
  EXPECT_EQ(cmds.back().cmd, 0x0F);
  EXPECT_TRUE(cmds.back().payload.empty());
  std::lock_guard<std::mutex> lock(rec.mutex);
  EXPECT_TRUE(rec.replies.empty()) << "the heartbeat is no command reply";
}

TEST_F(DeviceLibTest, CommandsReachTheBoardByteForByte) {
  OpenIdentified();
  const std::vector<std::uint8_t> frame{0xFE, 0xFE, 0x31, 0x00, 0x01, 0x00, 0x00, 0x01};
  EXPECT_EQ(lib.SetCommand(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
  ASSERT_TRUE(sim.WaitForCommands(2, kDeadline));
  const auto cmds = sim.Commands();
  EXPECT_EQ(cmds[1].cmd, 0x31);
  EXPECT_EQ(cmds[1].payload, std::vector<std::uint8_t>{1});
}

TEST_F(DeviceLibTest, UnplugReportsTheConnectionChangeAndStopsSending) {
  OpenIdentified();
  sim.Unplug();
  ASSERT_TRUE(rec.Wait([&] { return rec.deviceEvents.size() >= 2; }));
  {
    std::lock_guard<std::mutex> lock(rec.mutex);
    EXPECT_EQ(rec.deviceEvents.back(), kQZDevConnectChanged);
  }
  EXPECT_EQ(lib.GetConnectState(), 0);
  const std::uint8_t byte = 1;
  EXPECT_EQ(lib.SetCommand(&byte, 1), 0);
  // Closing after an unplug is quiet and leaves the device closed.
  lib.CloseDevice();
  EXPECT_EQ(lib.GetConnectState(), 0);
}

TEST_F(DeviceLibTest, CloseIsQuietAndReopenWorks) {
  OpenIdentified();
  lib.CloseDevice();
  EXPECT_EQ(lib.GetConnectState(), 0);
  ASSERT_EQ(lib.OpenDevice(4), 1);
  ASSERT_TRUE(rec.Wait([&] { return rec.deviceEvents.size() >= 2; }));
  std::lock_guard<std::mutex> lock(rec.mutex);
  EXPECT_EQ(rec.deviceEvents, (std::vector<int>{kQZDevInfoReady, kQZDevInfoReady}));
}

TEST_F(DeviceLibTest, UnregisteringWaitsForTheRunningCallbackAndDropsLaterOnes) {
  struct Blocker {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    int calls = 0;
    static int OnPen(const QZPenRecord*, void* u) {
      auto* b = static_cast<Blocker*>(u);
      std::unique_lock<std::mutex> lock(b->m);
      ++b->calls;
      b->entered = true;
      b->cv.notify_all();
      b->cv.wait(lock, [&] { return b->release; });
      return 0;
    }
  } blocker;
  lib.RegisterPenCallBack(&Blocker::OnPen, &blocker);
  OpenIdentified();
  sim.PenDown(100, 100);
  {
    std::unique_lock<std::mutex> lock(blocker.m);
    ASSERT_TRUE(blocker.cv.wait_for(lock, kDeadline, [&] { return blocker.entered; }));
  }
  auto unregistered = std::async(std::launch::async, [&] { lib.RegisterPenCallBack(nullptr, nullptr); });
  EXPECT_EQ(unregistered.wait_for(50ms), std::future_status::timeout) << "returned while the callback ran";
  {
    std::lock_guard<std::mutex> lock(blocker.m);
    blocker.release = true;
  }
  blocker.cv.notify_all();
  unregistered.get();
  // A later point reaches nobody; the key after it shows the reader went on.
  sim.PenMove(300, 300);
  sim.Key(5, 0);
  ASSERT_TRUE(rec.Wait([&] { return !rec.hardKeys.empty(); }));
  std::lock_guard<std::mutex> lock(blocker.m);
  EXPECT_EQ(blocker.calls, 1);
}

TEST(DeviceLibOpen, RefusesMissingNodesAndFilesThatAreNoTerminal) {
  CDeviceLib lib;
  lib.SetDevicePath("/nonexistent/ttyACM9");
  EXPECT_EQ(lib.OpenDevice(4), 0);
  char name[] = "/tmp/devicelib_notty_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  lib.SetDevicePath(name);
  EXPECT_EQ(lib.OpenDevice(4), 0);
  EXPECT_EQ(lib.GetConnectState(), 0);
  ::unlink(name);
}

TEST(DeviceLibOpen, PathComesFromTheSettingThenTheEnvironment) {
  CDeviceLib lib;
  ::setenv(CDeviceLib::kPathVariable, "/dev/from-env", 1);
  EXPECT_EQ(lib.ResolveDevicePath(), "/dev/from-env");
  char name[] = "/tmp/devicelib_ini_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string ini = "[Device]\nPath = /dev/from-setting\n";
  ASSERT_EQ(::write(fd, ini.data(), ini.size()), static_cast<ssize_t>(ini.size()));
  ::close(fd);
  const std::wstring iniPath(name, name + sizeof name - 1);
  lib.SetDevicePath(CDeviceLib::DevicePathSetting(iniPath));
  EXPECT_EQ(lib.ResolveDevicePath(), "/dev/from-setting");
  ::unlink(name);
  ::unsetenv(CDeviceLib::kPathVariable);
}

}  // namespace
