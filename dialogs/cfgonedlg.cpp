#include "dialogs/cfgonedlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/uiexecutor.h"
#include "dialogs/messagebox.h"
#include "dialogs/uifont.h"

namespace {
// A label and its edit; the edit takes the label's text as accessible name.
QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  auto* edit = new QLineEdit(parent);
  label->setBuddy(edit);
  edit->setAccessibleName(caption);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}
}  // namespace

CCfgOneDlg::CCfgOneDlg(QWidget* parent, IUiExecutor& ui, IMessageBox* box) : QDialog(parent), m_ui(ui) {
  m_ui.AssertCurrent();
  if (box == nullptr) {
    m_ownBox = std::make_unique<CQtMessageBox>(this);
    box = m_ownBox.get();
  }
  m_box = box;
  setWindowTitle(QStringLiteral("统一配置"));
  setAccessibleName(QStringLiteral("统一配置"));
  setFont(DialogFont());

  // Qt's parent-child ownership frees every control with the dialog.
  auto* top = new QVBoxLayout(this);
  auto* modeRow = new QHBoxLayout();
  m_start = new QRadioButton(QStringLiteral("启动"), this);
  m_start->setAccessibleName(m_start->text());
  auto* startLabel = new QLabel(QStringLiteral("启动方式:"), this);
  m_startMode = new QComboBox(this);
  m_startMode->setAccessibleName(startLabel->text());
  startLabel->setBuddy(m_startMode);
  m_startMode->addItems({QStringLiteral("     "), QStringLiteral("无"), QStringLiteral("Wifi"), QStringLiteral("NB")});
  m_startMode->setCurrentIndex(0);
  modeRow->addWidget(m_start);
  modeRow->addWidget(startLabel);
  modeRow->addWidget(m_startMode, 1);
  top->addLayout(modeRow);

  m_wifi = new QRadioButton(QStringLiteral("Wifi"), this);
  m_wifi->setAccessibleName(m_wifi->text());
  m_wifi->setChecked(true);
  top->addWidget(m_wifi);
  auto* group = new QGroupBox(QStringLiteral("Wifi"), this);
  auto* grid = new QGridLayout(group);
  m_ssid = AddEdit(grid, 0, QStringLiteral("SSID:"), group);
  m_password = AddEdit(grid, 1, QStringLiteral("密码:"), group);
  m_ip = AddEdit(grid, 2, QStringLiteral("IP:"), group);
  m_port = AddEdit(grid, 3, QStringLiteral("端口:"), group);
  top->addWidget(group);

  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  ok->setAccessibleName(ok->text());
  cancel->setAccessibleName(cancel->text());
  ok->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(320);
}

CCfgOneDlg::~CCfgOneDlg() { m_ui.AssertCurrent(); }

const cfgone::tagCfgOneValues& CCfgOneDlg::Values() const {
  m_ui.AssertCurrent();
  return m_values;
}

void CCfgOneDlg::OnBnClickedOk() {
  m_ui.AssertCurrent();
  cfgone::tagCfgOneInput input;
  input.startChecked = m_start->isChecked();
  input.wifiChecked = m_wifi->isChecked();
  input.startCombo = m_startMode->currentIndex();
  input.ssid = m_ssid->text().toStdWString();
  input.password = m_password->text().toStdWString();
  input.ip = m_ip->text().toStdWString();
  input.port = m_port->text().toStdWString();
  const auto result = cfgone::Validate(input, m_values.mode);
  if (!result.ok) {
    m_box->Show(result.message);
    return;
  }
  m_values = result.values;
  accept();
}
