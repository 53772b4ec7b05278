// The test question dialog: the operator runs a question in the current
// meeting as a local meeting client would, then views each board's answers. A
// thin view over CClassTestLogic; closing only hides it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "dialogs/classtestlogic.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

class CClassTestDlg final : public QDialog {
  Q_OBJECT

 public:
  // None is owned; all outlive the dialog. ui: the UI thread, which the
  // dialog's logic asserts. UI thread only.
  CClassTestDlg(IClassTestHost& host, IMessageBox& messages, IUiExecutor& ui, QWidget* parent = nullptr);

  CClassTestLogic& Logic() { return logic_; }
  QPushButton* StartButton() const { return start_; }
  QComboBox* TypeCombo() const { return type_; }
  QComboBox* QuestionCombo() const { return question_; }
  QTableWidget* Grid() const { return grid_; }
  QLineEdit* FillInEdit() const { return fillIn_; }
  QRadioButton* YesNoButton(int index) const { return yesNo_[static_cast<std::size_t>(index)]; }
  QRadioButton* SingleButton(int index) const { return single_[static_cast<std::size_t>(index)]; }
  QCheckBox* CheckButton(int index) const { return checks_[static_cast<std::size_t>(index)]; }

  // The board-state refresh timer (500 ms); nothing starts it.
  void StartTimer();
  void StopTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  tagClassTestInputs ReadInputs() const;
  void OnStartAnswer();
  void FillQuestionList();
  void OnQuestionChosen();
  void ShowRows(const std::vector<tagClassTestRow>& rows);
  void UpdateBoardStates();

  CClassTestLogic logic_;
  std::array<QIcon, 4> stateIcons_;
  QComboBox* type_ = nullptr;
  QPushButton* start_ = nullptr;
  std::array<QRadioButton*, 2> yesNo_{};
  std::array<QRadioButton*, 6> single_{};
  std::array<QCheckBox*, 6> checks_{};
  QButtonGroup* yesNoGroup_ = nullptr;
  QButtonGroup* singleGroup_ = nullptr;
  QLineEdit* fillIn_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QComboBox* question_ = nullptr;
  QTimer* timer_ = nullptr;
  std::vector<tagClassTestRow> rows_;
};
