// "本地网络信息": the operator's list of the boards connected over the network,
// with their counters and their members' last answers, and the commands sent
// to the checked boards (text with colours, Wi-Fi or start mode, lock, signal
// strength, concurrency test). Made once by CDesktopDialogs and then shown and
// hidden; while shown the grid updates every 500 ms. Of a board it keeps only
// whether its row shows the strength: each row holds its board's shared record,
// so a board the sweep removes never leaves a dangling row. Decisions: usernetframes.h,
// usernetrows.h. Everything here runs on the UI thread.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "dialogs/cfgonevalidator.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class IMessageBox;
class IBoardCommands;
class IBoardDirectory;
class IBoardOutput;
class IClassTestHost;
class CSendTestTable;
class IUiExecutor;
class CUploadTable;
struct tagQZBoardInfo;

class CUserNetDlg final : public QDialog {
  Q_OBJECT

 public:
  using Boards = std::vector<std::shared_ptr<tagQZBoardInfo>>;
  // Opens the drawing view for boards (single, landscape); see CDesktopDialogs.
  using DrawBoards = std::function<int(const Boards&, bool, bool)>;
  // Runs the uniform configuration modally; nothing when cancelled.
  using ConfigRunner = std::function<std::optional<cfgone::tagCfgOneValues>(QWidget* parent)>;

  // The rows' records and members come from the directory, text frames go
  // through the board output, direct commands and tests through commands, and
  // the test counts from the send tests' table; the test question dialog
  // ("互动") reads and sends through classTest; ui is the UI thread, which the
  // dialog's methods assert. All must outlive the dialog. UI thread.
  CUserNetDlg(IBoardDirectory& boards, IBoardOutput& output, IBoardCommands& commands, const CSendTestTable& tests,
              IClassTestHost& classTest, IUiExecutor& ui, DrawBoards draw);
  ~CUserNetDlg() override;

  // Rebuilds the rows from the directory's boards (dropped boards get none); the
  // next update fills their columns.
  void RefreshList();
  // Writes the columns of every row and the online count.
  void UpdateList();
  // The checked rows' boards, in row order.
  Boards CheckedBoards() const;
  // Whether the board's row shows its signal strength ("强度" turns it on
  // and off for the checked boards).
  bool ShowsStrength(const std::shared_ptr<tagQZBoardInfo>& board) const;

  // Where the upstream clients stand with each board, for the sent-packets
  // column; it must outlive the dialog. Without one (the running server starts
  // no upstream clients) nothing uploads and the column counts from point 0.
  // UI thread.
  void SetUploads(const CUploadTable* uploads);

  // Seams for tests: where messages go and how the configuration is asked.
  void SetMessageBox(IMessageBox* box) { m_box = box; }
  void SetConfigRunner(ConfigRunner runner) { m_runConfig = std::move(runner); }

  QTableWidget* Grid() const { return m_grid; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void BuildGrid();
  void StartTimer();
  void StopTimer();
  // Button handlers.
  void OnBnClickedDraw();
  void OnBnClickedSelectAll();
  void OnBnClickedInvert();
  void OnBnClickedClear();
  void OnBnClickedStartTest();
  void OnBnClickedStrength();
  void OnBnClickedSend();
  void OnBnClickedAddColor();
  void OnBnClickedConfig();
  void SendLock(bool lock);
  void OnBnClickedInteract();
  // The test question dialog ("互动"), made on first use.
  std::unique_ptr<QWidget> CreateClassTestDlg();

  IBoardDirectory& m_boards;
  IBoardOutput& m_output;
  IBoardCommands& m_commands;
  const CSendTestTable& m_tests;
  IClassTestHost& m_classTest;
  IUiExecutor& m_ui;
  DrawBoards m_draw;
  ConfigRunner m_runConfig;
  std::unique_ptr<IMessageBox> m_ownBox;
  IMessageBox* m_box = nullptr;
  const CUploadTable* m_uploads = nullptr;
  QTimer m_timer;
  std::array<QIcon, 4> m_stateIcons;
  // One record per grid row, in row order.
  Boards m_rows;
  // The boards whose rows show their strength; the list's own, kept across
  // rebuilds of the rows. A record that is gone leaves an expired entry, which
  // goes when the next one comes.
  std::set<std::weak_ptr<tagQZBoardInfo>, std::owner_less<>> m_strengthShown;
  // The test question dialog, made on first use.
  std::unique_ptr<QWidget> m_classTestDlg;

  // Controls; owned by the dialog through the toolkit's parent links.
  QTableWidget* m_grid = nullptr;
  QCheckBox* m_selectAll = nullptr;
  QCheckBox* m_invert = nullptr;
  QLineEdit* m_online = nullptr;
  QPushButton* m_startTest = nullptr;
  QLineEdit* m_interval = nullptr;
  QLineEdit* m_count = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QRadioButton* m_templateNB = nullptr;
  QRadioButton* m_templateWifi = nullptr;
  QRadioButton* m_middle = nullptr;
  QRadioButton* m_bottom = nullptr;
  QRadioButton* m_middleTop = nullptr;
  QRadioButton* m_large = nullptr;
  QRadioButton* m_small = nullptr;
  QLineEdit* m_colourPos = nullptr;
  QComboBox* m_colourName = nullptr;
  QLineEdit* m_colourCode = nullptr;
  QComboBox* m_colourTarget = nullptr;
  QLineEdit* m_colourCount = nullptr;
  QLineEdit* m_colourEntries = nullptr;
  QCheckBox* m_autoReply = nullptr;
};
