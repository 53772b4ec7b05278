// The system settings dialog: board-wide switches that act at once. Nothing in
// the menu opens it (the hub can toggle it); a thin view over CSysSetLogic.
#pragma once

#include <QDialog>

#include "dialogs/syssetlogic.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class CSysSetDlg final : public QDialog {
  Q_OBJECT

 public:
  // Owns neither the host nor ui (the UI thread, which the dialog's logic
  // asserts), which outlive the dialog. UI thread only.
  CSysSetDlg(ISysSetHost& host, IUiExecutor& ui, QWidget* parent = nullptr);

  CSysSetLogic& Logic() { return logic_; }
  QPushButton* StressButton() const { return stress_; }
  QPushButton* MouseButton() const { return mouseSet_; }

 private:
  // Edits and check boxes into the members; an edit without a number keeps
  // its member.
  void ReadControls();
  void WriteControls();

  CSysSetLogic logic_;
  QLineEdit* interval_ = nullptr;
  QLineEdit* count_ = nullptr;
  QLineEdit* mouseX_ = nullptr;
  QLineEdit* mouseY_ = nullptr;
  QCheckBox* mouseValid_ = nullptr;
  QCheckBox* hoverValid_ = nullptr;
  QCheckBox* heartbeat_ = nullptr;
  QCheckBox* dataLog_ = nullptr;
  QCheckBox* lowPass_ = nullptr;
  QCheckBox* restart_ = nullptr;
  QPushButton* stress_ = nullptr;
  QPushButton* mouseSet_ = nullptr;
};
