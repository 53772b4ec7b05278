// The board Wi-Fi and serial dialog ("网络配置"): the modeless child of the
// board set-up dialog in which the operator writes a board's serial number and
// its network settings and reads them back. It checks the entries and calls its
// parent's operations; the parent fills the fields from the board's answers.
// UI thread only.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class IBoardSetOps;
class IMessageBox;
class IUiExecutor;

class CWifiCfgDlg : public QDialog {
  Q_OBJECT

 public:
  // `ops` (may be null: nothing is sent), `box` and `ui` (the UI thread, which
  // every method asserts) must outlive the dialog.
  CWifiCfgDlg(IBoardSetOps* ops, IMessageBox& box, IUiExecutor& ui, QWidget* parent = nullptr);

  // Empties the entries and asks the board for its information (the serial
  // number comes back through SetSerialText).
  void Refresh();
  void SetSerialText(const QString& serial);
  void SetWifiFields(const QString& ssid, const QString& password, const QString& ip, int port);
  // While the parent's paced sends run, the buttons that send are off.
  void SetBusy(bool busy);

  QLineEdit* SerialEdit() const { return m_serial; }
  QLineEdit* SsidEdit() const { return m_ssid; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QLineEdit* IpEdit() const { return m_ip; }
  QLineEdit* PortEdit() const { return m_port; }
  QPushButton* SetSerialButton() const { return m_setSerial; }
  QPushButton* ReadButton() const { return m_read; }
  QPushButton* SetWifiButton() const { return m_setWifi; }

 public slots:
  void OnBnClickedSetSerial();
  void OnBnClickedRead();
  void OnBnClickedSetWifi();

 private:
  IBoardSetOps* m_ops;
  IMessageBox& m_box;
  IUiExecutor& m_ui;
  QLineEdit* m_serial = nullptr;
  QLineEdit* m_ssid = nullptr;
  QLineEdit* m_password = nullptr;
  QLineEdit* m_ip = nullptr;
  QLineEdit* m_port = nullptr;
  QPushButton* m_setSerial = nullptr;
  QPushButton* m_read = nullptr;
  QPushButton* m_setWifi = nullptr;
};
