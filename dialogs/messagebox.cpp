#include "dialogs/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

void CQtMessageBox::Show(const std::string& text) {
  QMessageBox::information(parent_, QApplication::applicationDisplayName(), QString::fromStdString(text));
}
