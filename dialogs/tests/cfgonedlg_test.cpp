#include "dialogs/cfgonedlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/messagebox.h"
#include "dialogs/tests/qtestapp.h"
#include "tools/manualexecutor.h"

namespace {

template <class W>
W* Find(QWidget& root, const char* name) {
  for (W* w : root.findChildren<W*>()) {
    if (w->accessibleName() == QString::fromUtf8(name)) return w;
  }
  return nullptr;
}

TEST(CfgOneDlg, StaysOpenOnAMistakeAndKeepsTheValuesOfAGoodOk) {
  qtestapp::App();
  CRecordingMessageBox box;
  CManualExecutor ui;  // the test's thread is the UI thread
  CCfgOneDlg dlg(nullptr, ui, &box);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("统一配置"));
  // Every control is found by what the operator reads.
  for (const char* name : {"SSID:", "密码:", "IP:", "端口:"}) ASSERT_NE(Find<QLineEdit>(dlg, name), nullptr) << name;
  auto* mode = Find<QComboBox>(dlg, "启动方式:");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->count(), 4);
  EXPECT_EQ(mode->currentIndex(), 0);
  EXPECT_TRUE(Find<QRadioButton>(dlg, "Wifi")->isChecked());
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(qtestapp::ScreenshotPath("cfgonedlg.png").string())));

  Find<QLineEdit>(dlg, "SSID:")->setText(QStringLiteral("class"));
  Find<QLineEdit>(dlg, "密码:")->setText(QStringLiteral("12345678"));
  Find<QLineEdit>(dlg, "IP:")->setText(QStringLiteral("10.1.2.30"));
  Find<QLineEdit>(dlg, "端口:")->setText(QStringLiteral("70000"));
  Find<QPushButton>(dlg, "确定")->click();
  EXPECT_EQ(box.shown, std::vector<std::string>{"端口格式错误!"});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Values().mode, -1);  // nothing stored yet

  Find<QLineEdit>(dlg, "端口:")->setText(QStringLiteral("8899"));
  Find<QPushButton>(dlg, "确定")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Values().mode, 1);
  EXPECT_EQ(dlg.Values().ssid, L"class");
  EXPECT_EQ(dlg.Values().ip, (std::array<int, 4>{10, 1, 2, 30}));
  EXPECT_EQ(dlg.Values().port, 8899);
}

TEST(CfgOneDlg, StartModeNeedsAChoice) {
  qtestapp::App();
  CRecordingMessageBox box;
  CManualExecutor ui;  // the test's thread is the UI thread
  CCfgOneDlg dlg(nullptr, ui, &box);
  dlg.show();
  Find<QRadioButton>(dlg, "启动")->click();
  Find<QPushButton>(dlg, "确定")->click();
  EXPECT_EQ(box.shown, std::vector<std::string>{"请选择启动模式!"});
  Find<QComboBox>(dlg, "启动方式:")->setCurrentIndex(3);
  Find<QPushButton>(dlg, "确定")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Values().mode, 0);
  EXPECT_EQ(dlg.Values().startMode, 2);
}

}  // namespace
