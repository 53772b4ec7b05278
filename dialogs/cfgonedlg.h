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

class CCfgOneDlg final : public QDialog {
  Q_OBJECT

 public:
  // Messages go to the given box, else to the toolkit's. UI thread.
  explicit CCfgOneDlg(QWidget* parent, IMessageBox* box = nullptr);
  ~CCfgOneDlg() override;

  // The values stored by a successful OK. UI thread.
  const cfgone::tagCfgOneValues& Values() const { return m_values; }

  // OK: validate; accept when valid, else show the message and stay open.
  void OnBnClickedOk();

 private:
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
