#include "dialogs/wificfgdlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/uiexecutor.h"
#include "dialogs/boardsetops.h"
#include "dialogs/messagebox.h"
#include "dialogs/wificfgcheck.h"

namespace {
std::u16string Text(const QLineEdit* edit) { return edit->text().toStdU16String(); }

QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setAccessibleName(caption);
  return button;
}
}  // namespace

CWifiCfgDlg::CWifiCfgDlg(IBoardSetOps* ops, IMessageBox& box, IUiExecutor& ui, QWidget* parent)
    : QDialog(parent), m_ops(ops), m_box(box), m_ui(ui) {
  m_ui.AssertCurrent();
  setWindowTitle(QStringLiteral("网络配置"));
  setAccessibleName(QStringLiteral("网络配置"));
  auto* top = new QVBoxLayout(this);

  auto* serialGroup = new QGroupBox(QStringLiteral("机器序列号"), this);
  auto* serialRow = new QHBoxLayout(serialGroup);
  m_serial = new QLineEdit(serialGroup);
  m_serial->setAccessibleName(QStringLiteral("机器序列号"));
  m_serial->setMinimumWidth(200);
  m_setSerial = Button(QStringLiteral("设置"), serialGroup);
  m_setSerial->setObjectName(QStringLiteral("setSerial"));
  serialRow->addWidget(m_serial, 1);
  serialRow->addWidget(m_setSerial);
  top->addWidget(serialGroup);

  auto* wifiGroup = new QGroupBox(QStringLiteral("Wifi"), this);
  auto* grid = new QGridLayout(wifiGroup);
  auto field = [&](int row, const QString& caption) {
    auto* label = new QLabel(caption, wifiGroup);
    auto* edit = new QLineEdit(wifiGroup);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  m_ssid = field(0, QStringLiteral("SSID:"));
  m_password = field(1, QStringLiteral("密码:"));
  m_ip = field(2, QStringLiteral("IP:"));
  m_port = field(3, QStringLiteral("端口:"));
  auto* buttons = new QHBoxLayout();
  m_read = Button(QStringLiteral("读取"), wifiGroup);
  m_setWifi = Button(QStringLiteral("设置"), wifiGroup);
  m_setWifi->setObjectName(QStringLiteral("setWifi"));
  buttons->addStretch(1);
  buttons->addWidget(m_read);
  buttons->addWidget(m_setWifi);
  grid->addLayout(buttons, 4, 0, 1, 2);
  top->addWidget(wifiGroup);

  connect(m_setSerial, &QPushButton::clicked, this, &CWifiCfgDlg::OnBnClickedSetSerial);
  connect(m_read, &QPushButton::clicked, this, &CWifiCfgDlg::OnBnClickedRead);
  connect(m_setWifi, &QPushButton::clicked, this, &CWifiCfgDlg::OnBnClickedSetWifi);
}

void CWifiCfgDlg::Refresh() {
  m_ui.AssertCurrent();
  for (QLineEdit* edit : {m_serial, m_ssid, m_password, m_ip, m_port}) {
    edit->clear();
  }
  if (m_ops != nullptr) {
    m_ops->ReadCommand(2);
  }
}

void CWifiCfgDlg::SetSerialText(const QString& serial) {
  m_ui.AssertCurrent();
  m_serial->setText(serial);
}

void CWifiCfgDlg::SetWifiFields(const QString& ssid, const QString& password, const QString& ip, int port) {
  m_ui.AssertCurrent();
  m_ssid->setText(ssid);
  m_password->setText(password);
  m_ip->setText(ip);
  m_port->setText(QString::number(port));
}

void CWifiCfgDlg::SetBusy(bool busy) {
  m_ui.AssertCurrent();
  m_setSerial->setEnabled(!busy);
  m_setWifi->setEnabled(!busy);
}

void CWifiCfgDlg::OnBnClickedSetSerial() {
  m_ui.AssertCurrent();
  const auto checked = CWifiCfgCheck::CheckSerial(Text(m_serial));
  if (const auto* message = std::get_if<std::string>(&checked)) {
    m_box.Show(*message);
    return;
  }
  m_serial->clear();
  if (m_ops != nullptr) {
    m_ops->SetBoardSerial(std::get<std::u16string>(checked));
  }
}

void CWifiCfgDlg::OnBnClickedRead() {
  m_ui.AssertCurrent();
  if (m_ops != nullptr) {
    m_ops->ReadBoardNetConfig(1);
  }
}

void CWifiCfgDlg::OnBnClickedSetWifi() {
  m_ui.AssertCurrent();
  const auto checked = CWifiCfgCheck::CheckWifi(Text(m_ssid), Text(m_password), Text(m_ip), Text(m_port));
  if (const auto* message = std::get_if<std::string>(&checked)) {
    m_box.Show(*message);
    return;
  }
  for (QLineEdit* edit : {m_ssid, m_password, m_ip, m_port}) {
    edit->clear();
  }
  const auto& wifi = std::get<CWifiCfgCheck::Wifi>(checked);
  if (m_ops != nullptr) {
    m_ops->SetBoardWifi(wifi.ssid, wifi.password, wifi.octets, wifi.port);
  }
}
