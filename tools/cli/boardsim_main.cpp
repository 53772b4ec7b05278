// A simulated writing board by hand: connects, identifies, draws strokes at a
// chosen rate, presses a key, and prints every frame the server sent it.
//
//   boardsim [--host 127.0.0.1] [--port N] [--id BOARD] [--mode 3] [--strokes 3]
//            [--frames 50] [--hz 200] [--key 0] [--wait-ms 500]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/helpers.h"
#include "tools/boardsim.h"

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  std::string id = "SIM0001";
  int port = 0;
  int mode = 3;
  int strokes = 3;
  int frames = 50;
  int hz = 200;
  int key = 0;
  int waitMs = 500;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::string v = argv[i + 1];
    if (a == "--host") host = v;
    else if (a == "--id") id = v;
    else if (a == "--port") port = std::atoi(v.c_str());
    else if (a == "--mode") mode = std::atoi(v.c_str());
    else if (a == "--strokes") strokes = std::atoi(v.c_str());
    else if (a == "--frames") frames = std::atoi(v.c_str());
    else if (a == "--hz") hz = std::atoi(v.c_str());
    else if (a == "--key") key = std::atoi(v.c_str());
    else if (a == "--wait-ms") waitMs = std::atoi(v.c_str());
  }
  if (port <= 0 || port > 65535 || frames < 2 || strokes < 0 || hz < 0) {
    std::fprintf(stderr, "usage: boardsim --port N [--host H] [--id ID] [--mode M] [--strokes S] [--frames F] "
                         "[--hz R] [--key K] [--wait-ms W]\n");
    return 2;
  }
  CBoardSimulator sim;
  if (!sim.Connect(host, static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot connect to %s:%d\n", host.c_str(), port);
    return 1;
  }
  sim.Identify(id, mode);
  for (int s = 0; s < strokes; ++s) {
    sim.StreamStroke(frames, hz, 2000 + 3000 * s, 2000, 40, 40);
  }
  if (key > 0) sim.SendKey(key, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  for (const auto& f : sim.Received()) {
    std::printf("%s\n", BytesToHex(f.data(), f.size()).c_str());
  }
  return 0;
}
