// Toggles a check box or radio button the way assistive technology does:
// through the accessibility interface's toggle action, with no click at all.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>

namespace qztest {

// False when the widget offers no toggle action.
inline bool ToggleAccessibly(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface == nullptr || iface->actionInterface() == nullptr) return false;
  QAccessibleActionInterface* actions = iface->actionInterface();
  const QString toggle = QAccessibleActionInterface::toggleAction();
  if (!actions->actionNames().contains(toggle)) return false;
  actions->doAction(toggle);
  return true;
}

}  // namespace qztest
