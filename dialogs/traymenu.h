// The tray's pop-up menu: a frameless topmost window of our own, painted as a
// list of items with a hover frame, opened at the pointer and hidden as soon
// as it loses the activation. Decisions live in CTrayMenuLayout.
#pragma once

#include <QFont>
#include <QWidget>
#include <functional>

#include "dialogs/traymenulayout.h"

class IUiExecutor;

class CTrayMenu final : public QWidget {
  Q_OBJECT

 public:
  using ActionHandler = std::function<void(CTrayMenuLayout::Action)>;

  // The handler runs for every left click that maps to an action; ui is the
  // UI thread, which the UI-thread methods assert, and outlives the menu. UI
  // thread.
  CTrayMenu(ActionHandler onAction, IUiExecutor& ui);

  // Opens the menu at the pointer's screen position, topmost and active. UI thread.
  void ShowAt(const QPoint& pointer);

  const CTrayMenuLayout& Layout() const { return m_layout; }
  // The menu font: 9.6 points of the Windows CJK face, else the CJK face the
  // set-up script installs.
  static QFont MenuFont();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CTrayMenuLayout m_layout;
  ActionHandler m_onAction;
  IUiExecutor& m_ui;
};
