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

class CRecgBench {
 public:
  explicit CRecgBench(IBenchView& view) : m_view(view) {}
  CRecgBench(const CRecgBench&) = delete;
  CRecgBench& operator=(const CRecgBench&) = delete;

  CBenchData& Data() { return m_data; }
  const CBenchData& Data() const { return m_data; }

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
  // which sends nothing).
  std::string BeginRecognize(const std::string& requestPath);
  // The batch answer for it: on success written beside the request as ".out" and,
  // only when that worked, parsed. Returns "" or the message to show (a ".out"
  // that could not be written is named in it).
  std::string FinishRecognize(const std::string& requestPath, const tagBatchOutcome& outcome);

  // Working copies sorted by type, then laid out with the marks applied.
  void Preprocess();
  // Shape items lying on recognised text are dropped, then the body of the
  // re-recognition: every stroke but those of the "Mark" blocks.
  std::string BeginPostprocess(bool rawTrajectory);
  // The re-recognition's answer. On failure nothing moves (the marked elements stay
  // in their blocks) and the message to show is returned; on success the page is
  // read again, the marked elements join the other elements and the layout runs.
  std::string FinishPostprocess(const tagBatchOutcome& outcome);

  // The text elements' labels, a line each (GBK).
  std::string OutputText() const { return m_data.OutputText(); }

 private:
  CBenchData m_data;
  IBenchView& m_view;
};

// "识别失败:" followed by the call's error text, as the bench shows it (UTF-8).
std::string RecognizeFailedText(const std::string& error);
