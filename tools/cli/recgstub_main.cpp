// The recognition-service stub by hand: listens on 127.0.0.1, answers init and
// recognition requests (output files in --out, each holding --content) and prints
// every text it received, until SIGINT or SIGTERM.
//
//   recgstub [--port 0] [--out /tmp] [--content TEXT]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/recgstub.h"

int main(int argc, char** argv) {
  int port = 0;
  std::string out = "/tmp";
  std::string content = "recognised";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const std::string v = argv[i + 1];
    if (a == "--port") port = std::atoi(v.c_str());
    else if (a == "--out") out = v;
    else if (a == "--content") content = v;
  }
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "usage: recgstub [--port N] [--out DIR] [--content TEXT]\n");
    return 2;
  }
  // Block the stop signals before the socket threads start, then wait for one.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  CRecgStub stub(out);
  stub.SetContent([content](const tagStubRecgRequest&) { return content; });
  if (!stub.Start(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(stub.Port()));
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  stub.Stop();
  for (const std::string& text : stub.Texts()) std::printf("%s\n", text.c_str());
  return 0;
}
