#include "bench/ui/recgresultdlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRecgResultDlg::CRecgResultDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("识别结果"));
  setAccessibleName(windowTitle());
  m_edit = new QPlainTextEdit(this);
  m_edit->setAccessibleName(QStringLiteral("识别结果"));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  ok->setAccessibleName(ok->text());
  cancel->setAccessibleName(cancel->text());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
  resize(480, 360);
}

void CRecgResultDlg::SetText(const QString& text) { m_edit->setPlainText(text); }

QString CRecgResultDlg::Text() const { return m_edit->toPlainText(); }
