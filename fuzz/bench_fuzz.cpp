// libFuzzer entry: a request file (".in") and a result file (".out") as the bench
// reads them from disk, then every analysis that runs on what it read: key points
// and nodes of the strokes, the layout with its marks, the re-recognition request
// and its answer, the output text. The first two bytes (little-endian) give the
// request file's length; the result file takes the rest.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench/benchfiles.h"
#include "bench/benchview.h"
#include "bench/recgbench.h"
#include "fuzz/fuzzinput.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/bench_fuzz_XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    return std::string(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest = qzfuzz::AsText(data + 2, size - 2);
  const std::size_t cut = std::min(rest.size(), static_cast<std::size_t>(data[0] | (data[1] << 8)));
  const std::string request = Folder() + "/page.in";
  const std::string result = Folder() + "/page.out";
  if (!qz::bench::WriteFileBytes(request, rest.substr(0, cut))) std::abort();
  if (!qz::bench::WriteFileBytes(result, rest.substr(cut))) std::abort();

  CNullBenchView view;
  CRecgBench bench(view);
  const int strokes = bench.ReadRequestFile(request);
  if (strokes < 0 || strokes != bench.Data().StrokeCount()) std::abort();
  bench.ReadResultFile(result);
  bench.Preprocess();
  (void)bench.BeginPostprocess(false);
  (void)bench.BeginPostprocess(true);
  // The service answering the re-recognition with the same page.
  (void)bench.FinishPostprocess({true, std::string(rest.substr(cut))});
  (void)bench.OutputText();
  return 0;
}
