// The notification-area icon and its pop-up menu. When the desktop has no
// notification area the icon is left out (logged once) and the server runs on.
#pragma once

#include <QObject>
#include <memory>

#include "dialogs/traymenu.h"

class QSystemTrayIcon;

class CTrayIcon final : public QObject {
  Q_OBJECT

 public:
  // The menu's actions go to the handler; ui is the UI thread, which the
  // UI-thread methods assert, and outlives the icon. UI thread.
  CTrayIcon(CTrayMenu::ActionHandler onAction, IUiExecutor& ui);
  ~CTrayIcon() override;

  // Adds the icon with its tip text; false (logged) when there is no
  // notification area. UI thread.
  bool Show();
  // Removes the icon and hides the menu. UI thread.
  void Hide();

  CTrayMenu& Menu() { return *m_menu; }
  // The program's name, shown as the icon's tip.
  static QString TipText();
  // The application icon, from the program's resources.
  static QIcon AppIcon();

 private:
  IUiExecutor& m_ui;
  std::unique_ptr<CTrayMenu> m_menu;
  std::unique_ptr<QSystemTrayIcon> m_icon;
};
