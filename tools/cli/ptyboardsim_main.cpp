// An attached board by hand: prints the terminal path to give the program
// (QZ_BOARD_DEVICE=path), then takes commands on standard input:
//   down X Y | move X Y | up | key HARD SOFT | circle | serial TEXT | unplug | quit
// Board units: x 0..50800, y 0..30480. "circle" writes one round stroke.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/pty/ptyboardsim.h"

int main() {
  CPtyBoardSimulator sim;
  if (!sim.Start()) {
    std::fprintf(stderr, "cannot open a pseudo-terminal\n");
    return 1;
  }
  std::printf("QZ_BOARD_DEVICE=%s\n", sim.Path().c_str());
  std::fflush(stdout);
  std::string line;
  int lastX = 0;
  int lastY = 0;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "down" || word == "move") {
      in >> lastX >> lastY;
      (word == "down" ? sim.PenDown(lastX, lastY) : sim.PenMove(lastX, lastY));
    } else if (word == "up") {
      sim.PenUp(lastX, lastY);
    } else if (word == "key") {
      int hard = 0;
      int soft = 0;
      in >> hard >> soft;
      sim.Key(hard, soft);
    } else if (word == "circle") {
      constexpr int kSteps = 72;
      for (int i = 0; i <= kSteps; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / kSteps;
        lastX = 25400 + static_cast<int>(8000 * std::cos(a));
        lastY = 15240 + static_cast<int>(8000 * std::sin(a));
        (i == 0 ? sim.PenDown(lastX, lastY) : sim.PenMove(lastX, lastY, 2048 + 40 * i));
        std::this_thread::sleep_for(std::chrono::milliseconds(8));  // a hand's pace
      }
      sim.PenUp(lastX, lastY);
    } else if (word == "serial") {
      std::string text;
      in >> text;
      sim.SetSerial(text);
    } else if (word == "unplug") {
      sim.Unplug();
    } else if (word == "quit") {
      break;
    } else if (!word.empty()) {
      std::printf("unknown: %s\n", word.c_str());
    }
    std::fflush(stdout);
  }
  const auto cmds = sim.Commands();
  std::printf("%zu commands received\n", cmds.size());
  return 0;
}
