// Opens the handwriting bench by hand (nothing in the program's menu does):
//   benchtool [page.in [page.out]]
// reads the request file and its result file when given. An attached board is
// found as the board set-up dialog finds it (QZ_BOARD_DEVICE, else /dev/ttyACM*).
#include <QApplication>

#include "app/eventloop.h"
#include "bench/ui/libbenchdevice.h"
#include "bench/ui/recgtestdlg.h"
#include "device/devicelib.h"
#include "dialogs/desktoploopdriver.h"
#include "dialogs/messagebox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The UI thread's executor, drained from the toolkit's loop as in the program.
  CEventLoop loop;
  CDesktopLoopDriver driver(loop);
  CLibBenchDevice device(CDeviceLib::Process());
  CQtMessageBox messages(nullptr);
  CRecgTestDlg dialog(device, messages, loop);
  if (argc > 1) dialog.ReadRawData(argv[1]);
  if (argc > 2) dialog.ReadResult(argv[2]);
  dialog.show();
  return app.exec();
}
