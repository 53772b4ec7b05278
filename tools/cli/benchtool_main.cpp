// Opens the handwriting bench by hand (nothing in the program's menu does):
//   benchtool [page.in [page.out]]
// reads the request file and its result file when given. No board is attached.
#include <QApplication>

#include "bench/ui/benchdevice.h"
#include "bench/ui/recgtestdlg.h"
#include "dialogs/messagebox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CNoBenchDevice device;
  CQtMessageBox messages(nullptr);
  CRecgTestDlg dialog(device, messages);
  if (argc > 1) dialog.ReadRawData(argv[1]);
  if (argc > 2) dialog.ReadResult(argv[2]);
  dialog.show();
  return app.exec();
}
