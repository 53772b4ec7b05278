// Check boxes and radio buttons act on a change of their state, whatever made
// it: a click, the keyboard, or assistive technology, which toggles a box
// through the accessibility interface without any click. The program's own
// setting of a state goes through SetCheckedQuietly and runs no handler.
//
// Threads: UI thread only.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QSignalBlocker>

#include <utility>

namespace qz::dialogs {

// Runs the handler, with the new state, once for every change of the state.
template <class Handler>
QMetaObject::Connection OnStateChange(QAbstractButton* button, QObject* context, Handler handler) {
  return QObject::connect(button, &QAbstractButton::toggled, context, std::move(handler));
}

// Shows a state the program decided; the handlers are not run for it.
inline void SetCheckedQuietly(QAbstractButton* button, bool checked) {
  const QSignalBlocker quiet(button);
  button->setChecked(checked);
}

}  // namespace qz::dialogs
