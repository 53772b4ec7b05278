#include "dialogs/trayicon.h"

#include <QCursor>
#include <QIcon>
#include <QSystemTrayIcon>

#include "common/log.h"
#include "common/uiexecutor.h"

CTrayIcon::CTrayIcon(CTrayMenu::ActionHandler onAction, IUiExecutor& ui)
    : m_ui(ui), m_menu(std::make_unique<CTrayMenu>(std::move(onAction), ui)) {}

CTrayIcon::~CTrayIcon() { m_ui.AssertCurrent(); }

QString CTrayIcon::TipText() { return QStringLiteral("QZLocalServer"); }

QIcon CTrayIcon::AppIcon() { return QIcon(QStringLiteral(":/res/qzlocalserver.png")); }

bool CTrayIcon::Show() {
  m_ui.AssertCurrent();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    QZLOG("Warning==>No notification area: running without the tray icon");
    return false;
  }
  if (!m_icon) {
    m_icon = std::make_unique<QSystemTrayIcon>(AppIcon());
    m_icon->setToolTip(TipText());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Only the right button opens the menu; a left click does nothing.
      if (reason == QSystemTrayIcon::Context) m_menu->ShowAt(QCursor::pos());
    });
  }
  m_icon->show();
  return true;
}

void CTrayIcon::Hide() {
  m_ui.AssertCurrent();
  m_menu->hide();
  if (m_icon) m_icon->hide();
}
