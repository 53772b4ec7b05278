// Shows the bench's text output in a multi-line edit.
//
// Threads: UI thread only.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class CRecgResultDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CRecgResultDlg(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const;

 private:
  QPlainTextEdit* m_edit = nullptr;
};
