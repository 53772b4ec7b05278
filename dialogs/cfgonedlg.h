// "统一配置": the modal dialog in which the operator picks what the board list
// sends to the checked boards, a start mode or a Wi-Fi network and server.
// It validates on OK (cfgonevalidator.h) and sends nothing itself.
#pragma once

#include <QDialog>
#include <memory>

#include "dialogs/cfgonevalidator.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class IMessageBox;
class IUiExecutor;

class CCfgOneDlg final : public QDialog {
  Q_OBJECT

 public:
  // Messages go to the given box, else to the toolkit's; ui is the UI thread,
  // which the UI-thread methods assert, and outlives the dialog. UI thread.
  CCfgOneDlg(QWidget* parent, IUiExecutor& ui, IMessageBox* box = nullptr);
  ~CCfgOneDlg() override;

  // The values stored by a successful OK. UI thread.
  const cfgone::tagCfgOneValues& Values() const;

  // OK: validate; accept when valid, else show the message and stay open. UI
  // thread.
  void OnBnClickedOk();

 private:
  IUiExecutor& m_ui;
  cfgone::tagCfgOneValues m_values;
  std::unique_ptr<IMessageBox> m_ownBox;
  IMessageBox* m_box;
  QRadioButton* m_start;
  QRadioButton* m_wifi;
  QComboBox* m_startMode;
  QLineEdit* m_ssid;
  QLineEdit* m_password;
  QLineEdit* m_ip;
  QLineEdit* m_port;
};
