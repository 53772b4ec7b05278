// The handwriting bench: records strokes from an attached board onto a page, saves
// and reads request (".in") and result (".out") files, sends a page for batch
// recognition off the UI thread, lists the recognised elements and blocks, draws
// strokes, rectangles and key points on its layers, plays items back, and runs the
// analyses. Nothing in the menu opens it. A thin view over CRecgBench.
//
// Threads: UI thread only. Pen events and batch answers arrive on other threads
// and are posted to it through the UI thread's executor.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <utility>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "bench/batchcall.h"
#include "bench/benchview.h"
#include "bench/recgbench.h"
#include "bench/ui/benchdevice.h"
#include "common/uitasks.h"

class CBenchCanvas;
class CRecgResultDlg;
class IMessageBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;

class CRecgTestDlg final : public QDialog, public IBenchView {
  Q_OBJECT

 public:
  // Does not own the device, the message box or the UI thread's executor, which
  // outlive the dialog. The page is white and of the request's size unless a
  // smaller one is asked for.
  CRecgTestDlg(IBenchDevice& device, IMessageBox& messages, IUiExecutor& ui, int pageWidth = 2481,
               int pageHeight = 3508, QWidget* parent = nullptr);
  ~CRecgTestDlg() override;

  // The buttons' work once a file was chosen (the buttons ask with file dialogs).
  void ReadRawData(const std::string& path);
  bool SaveData(const std::string& path);
  void ReadResult(const std::string& path);
  // Sends the request file; the answer is handled when it arrives (Recognizing()
  // is true until then). False when a call is still running.
  bool Recognize(const std::string& path);
  bool Recognizing() const { return m_call.IsRunning() || m_bench.PendingCall() != BenchCall::kNone; }

  void Preprocess();
  bool Postprocess();
  void Draw();
  void SelectAll(bool checked);
  void TestStroke();
  void Play();
  bool Playing() const;
  void Init();
  void ClearMarks();
  void Connect();
  // Shows the output text in the result dialog and returns it.
  QString OutputData();

  // A pen event of the attached board (UI thread).
  void OnPenEvent(const tagBenchPenEvent& event);

  // Where debug traces go (standard error unless replaced).
  void SetTraceSink(std::function<void(std::string_view)> sink) { m_trace = std::move(sink); }

  CRecgBench& Bench() { return m_bench; }
  CBenchCanvas& Canvas() { return *m_canvas; }
  QTableWidget& Grid() { return *m_grid; }
  // The result dialog once the output was shown, else null.
  CRecgResultDlg* ResultDialog() const;

  // IBenchView
  void DrawMarkRect(const tagHWRect& rect, tagBenchColour colour) override;
  void PresentMarkLayer() override;
  void OnBlocksReplaced() override;
  void Trace(std::string_view text) override;

 private:
  struct PlayStep {
    bool frame = false;  // an item's rectangle, else one of its strokes
    tagHWRect rect;
    std::vector<std::pair<int, int>> points;
  };

  QPushButton* AddButton(const QString& caption, void (CRecgTestDlg::*slot)());
  void OnReadRawData();
  void OnSaveData();
  void OnRecognize();
  void OnReadResult();
  void OnPlayStep();
  void StopPlay();
  void ClearGridRows();
  void AddGridRow(const tagHWRecgElementStruct* element, const tagHWRecgSuperBlockStruct* block);
  void FillResultGrid();
  void FillBlockGrid();
  void FitColumns();
  void DrawAllStrokes();
  void DrawResultStrokes();
  void DrawStrokeNodes(const tagHWStrokeStruct& stroke, int dx, int dy);
  void UpdateConnectButton();
  void ShowFailure(const std::string& message);
  // The call controls and the status line follow the bench's pending call.
  void UpdateCallControls();
  // Runs a batch answer on the UI thread, unless the dialog is gone by then.
  CBatchCall::Completion OnUiThread(std::function<void(const tagBatchOutcome&)> handle);

  IBenchDevice& m_device;
  IMessageBox& m_messages;
  CRecgBench m_bench;
  // Pen events and batch answers reach the UI thread here; declared before the
  // call so that a finishing answer still finds it.
  CUiTasks m_uiTasks;
  CBatchCall m_call;
  std::function<void(std::string_view)> m_trace;

  bool m_bRecording = false;
  tagHWStrokeStruct m_current;
  std::vector<tagCtrlRecgDataStruct> m_rows;  // one per grid row, same order
  std::vector<PlayStep> m_playSteps;
  size_t m_playNext = 0;

  CBenchCanvas* m_canvas = nullptr;
  QScrollArea* m_scroll = nullptr;
  QTableWidget* m_grid = nullptr;
  QCheckBox* m_selectAll = nullptr;
  QCheckBox* m_rawTrajectory = nullptr;
  QComboBox* m_language = nullptr;
  QLineEdit* m_strokeIndex = nullptr;
  QPushButton* m_connect = nullptr;
  std::vector<std::pair<BenchControl, QPushButton*>> m_callControls;
  QLabel* m_status = nullptr;  // what runs, while a call is awaited
  QTimer* m_player = nullptr;
  QPointer<CRecgResultDlg> m_resultDlg;
};
