#include "dialogs/syssetdlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/checkstate.h"

namespace {

QLineEdit* AddIntEdit(QFormLayout* form, const QString& label, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setValidator(new QIntValidator(edit));
  edit->setAccessibleName(label);
  form->addRow(label, edit);
  return edit;
}

QCheckBox* AddCheck(QBoxLayout* layout, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setAccessibleName(caption);
  layout->addWidget(box);
  return box;
}

void ReadInt(const QLineEdit* edit, int& member) {
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  if (ok) member = value;
}

}  // namespace

CSysSetDlg::CSysSetDlg(ISysSetHost& host, IUiExecutor& ui, QWidget* parent)
    : QDialog(parent), logic_(host, ui) {
  setWindowTitle(QStringLiteral("本地系统设置"));
  setAccessibleName(windowTitle());

  auto* stressGroup = new QGroupBox(QStringLiteral("压力测试"), this);
  auto* stressForm = new QFormLayout;
  interval_ = AddIntEdit(stressForm, QStringLiteral("间隔:"), this);
  count_ = AddIntEdit(stressForm, QStringLiteral("次数:"), this);
  stress_ = new QPushButton(this);
  stressForm->addRow(stress_);
  stressGroup->setLayout(stressForm);

  auto* mouseGroup = new QGroupBox(QStringLiteral("鼠标设置"), this);
  auto* mouseForm = new QFormLayout;
  mouseX_ = AddIntEdit(mouseForm, QStringLiteral("Mouse X:"), this);
  mouseY_ = AddIntEdit(mouseForm, QStringLiteral("Mouse Y:"), this);
  auto* mouseChecks = new QHBoxLayout;
  mouseValid_ = AddCheck(mouseChecks, QStringLiteral("鼠标有效"), this);
  hoverValid_ = AddCheck(mouseChecks, QStringLiteral("悬浮有效"), this);
  mouseForm->addRow(mouseChecks);
  mouseSet_ = new QPushButton(QStringLiteral("鼠标设置"), this);
  mouseSet_->setAccessibleName(mouseSet_->text());
  mouseForm->addRow(mouseSet_);
  mouseGroup->setLayout(mouseForm);

  auto* otherGroup = new QGroupBox(QStringLiteral("其他"), this);
  auto* otherLayout = new QHBoxLayout;
  heartbeat_ = AddCheck(otherLayout, QStringLiteral("心跳使能"), this);
  dataLog_ = AddCheck(otherLayout, QStringLiteral(" 数据日志"), this);
  lowPass_ = AddCheck(otherLayout, QStringLiteral("低通滤波"), this);
  restart_ = AddCheck(otherLayout, QStringLiteral("重启使能"), this);
  otherGroup->setLayout(otherLayout);

  auto* top = new QHBoxLayout;
  top->addWidget(stressGroup);
  top->addWidget(mouseGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(otherGroup);

  connect(stress_, &QPushButton::clicked, this, [this] {
    ReadControls();
    logic_.StressTest();
    WriteControls();
  });
  connect(mouseSet_, &QPushButton::clicked, this, [this] {
    ReadControls();
    logic_.MouseSet();
  });
  // The box has already flipped itself; the member follows by inverting. The
  // program writes the boxes quietly, so every change seen here is the operator's.
  qz::dialogs::OnStateChange(heartbeat_, this, [this] { logic_.ToggleHeartbeat(); });
  qz::dialogs::OnStateChange(dataLog_, this, [this] { logic_.ToggleDataLog(); });
  qz::dialogs::OnStateChange(lowPass_, this, [this] { logic_.ToggleLowPass(); });
  qz::dialogs::OnStateChange(restart_, this, [this] { logic_.ToggleRestart(); });

  logic_.Init();
  WriteControls();
}

void CSysSetDlg::ReadControls() {
  ReadInt(interval_, logic_.interval);
  ReadInt(count_, logic_.count);
  ReadInt(mouseX_, logic_.mouseX);
  ReadInt(mouseY_, logic_.mouseY);
  logic_.mouseValid = mouseValid_->isChecked();
  logic_.hoverValid = hoverValid_->isChecked();
  logic_.heartbeat = heartbeat_->isChecked();
  logic_.dataLog = dataLog_->isChecked();
  logic_.lowPass = lowPass_->isChecked();
  logic_.restart = restart_->isChecked();
}

void CSysSetDlg::WriteControls() {
  interval_->setText(QString::number(logic_.interval));
  count_->setText(QString::number(logic_.count));
  mouseX_->setText(QString::number(logic_.mouseX));
  mouseY_->setText(QString::number(logic_.mouseY));
  qz::dialogs::SetCheckedQuietly(mouseValid_, logic_.mouseValid);
  qz::dialogs::SetCheckedQuietly(hoverValid_, logic_.hoverValid);
  qz::dialogs::SetCheckedQuietly(heartbeat_, logic_.heartbeat);
  qz::dialogs::SetCheckedQuietly(dataLog_, logic_.dataLog);
  qz::dialogs::SetCheckedQuietly(lowPass_, logic_.lowPass);
  qz::dialogs::SetCheckedQuietly(restart_, logic_.restart);
  stress_->setText(QString::fromUtf8(logic_.StressTestCaption()));
  stress_->setAccessibleName(stress_->text());
}
