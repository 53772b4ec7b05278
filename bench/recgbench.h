// What the bench dialog does with its files and the recognition service, without
// widgets: save and read request files, read result files, take a batch answer,
// pre-process (lay out and apply marks), post-process (re-recognise the page
// without its marks) and the output text. The dialog keeps the widgets, the file
// dialogs and the batch call, and shows what these return.
//
// Threads: the bench's UI thread only.
#pragma once

#include <string>

#include "bench/batchcall.h"
#include "bench/benchdata.h"
#include "bench/benchview.h"

// The batch call whose answer the bench awaits.
enum class BenchCall { kNone, kRecognize, kPostprocess };
// The bench's controls that start a call or change what an answer lands on.
enum class BenchControl { kReadRawData, kRecognize, kPreprocess, kReadResult, kInit, kPostprocess };

class CRecgBench {
 public:
  explicit CRecgBench(IBenchView& view) : m_view(view) {}
  CRecgBench(const CRecgBench&) = delete;
  CRecgBench& operator=(const CRecgBench&) = delete;

  CBenchData& Data() { return m_data; }
  const CBenchData& Data() const { return m_data; }

  // At most one call is awaited. While it is, the controls that would start a
  // second one or change the page its answer lands on are disabled, and the
  // status text says what runs. Should the page change anyway (read from a file,
  // pre-processed, cleared), the answer is dropped when it comes: it belongs to
  // a page that is no longer shown.
  BenchCall PendingCall() const { return m_pending; }
  bool IsEnabled(BenchControl control) const;
  // "" when no call is awaited.
  std::string StatusText() const;
  // The awaited answer will be dropped: the page changed since its call began.
  bool AnswerIsStale() const { return m_pending != BenchCall::kNone && m_bPageChanged; }
  // The call could not be started after all: nothing is awaited.
  void AbandonCall() { m_pending = BenchCall::kNone; }

  // Key points for every stroke, then the request written as GBK, replacing the
  // file whole. On failure the old file stays and, when asked for, the message
  // to show (it names the file).
  bool SaveRequestFile(const std::string& path, bool rawTrajectory, std::string* failure = nullptr);
  // The strokes replaced by those of a request file, analysed; an empty or missing
  // file changes nothing. Returns the number of strokes read.
  int ReadRequestFile(const std::string& path);
  // Elements, working copies, blocks and result strokes replaced by a result file.
  bool ReadResultFile(const std::string& path);

  // Recognising a request file: the elements, working copies and blocks are
  // cleared and the body to send is returned ("" for an empty or missing file,
  // which sends nothing, and while another call is awaited, which changes nothing).
  std::string BeginRecognize(const std::string& requestPath);
  // The batch answer for it: on success written beside the request as ".out" and,
  // only when that worked, parsed. Returns "" or the message to show (a ".out"
  // that could not be written is named in it).
  std::string FinishRecognize(const std::string& requestPath, const tagBatchOutcome& outcome);

  // Working copies sorted by type, then laid out with the marks applied.
  void Preprocess();
  // Shape items lying on recognised text are dropped, then the body of the
  // re-recognition: every stroke but those of the "Mark" blocks ("" while
  // another call is awaited, which changes nothing).
  std::string BeginPostprocess(bool rawTrajectory);
  // The re-recognition's answer. On failure nothing moves (the marked elements stay
  // in their blocks) and the message to show is returned; on success the page is
  // read again, the marked elements join the other elements and the layout runs.
  std::string FinishPostprocess(const tagBatchOutcome& outcome);

  // The text elements' labels, a line each (GBK).
  std::string OutputText() const { return m_data.OutputText(); }

  // Strokes, elements, working copies and blocks all cleared.
  void Clear();

 private:
  // The page changed: an awaited answer no longer belongs to it.
  void PageChanged();
  // Ends the awaited call; true when its answer is to be dropped.
  bool EndCall();


  CBenchData m_data;
  IBenchView& m_view;
  BenchCall m_pending = BenchCall::kNone;
  bool m_bPageChanged = false;  // since the awaited call began
};

// What the bench shows while a call runs.
inline constexpr const char* kRecognizingText = "正在识别…";
inline constexpr const char* kPostprocessingText = "正在后处理…";

// "识别失败:" followed by the call's error text, as the bench shows it (UTF-8).
std::string RecognizeFailedText(const std::string& error);
