#include "dialogs/traymenu.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "common/uiexecutor.h"
#include "dialogs/uifont.h"

namespace {
QRect ToQRect(const tagMenuRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
}  // namespace

CTrayMenu::CTrayMenu(ActionHandler onAction, IUiExecutor& ui)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_onAction(std::move(onAction)),
      m_ui(ui) {
  m_ui.AssertCurrent();
  setWindowTitle(QStringLiteral("QZLocalServer"));
  setAccessibleName(QStringLiteral("QZLocalServer"));
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  setFont(MenuFont());
  // First layout from the display's scale, as before the first paint; every
  // paint then lays the items out at their fixed heights.
  int scale = 1;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    scale = CTrayMenuLayout::DisplayScale(static_cast<int>(screen->logicalDotsPerInchX()),
                                          static_cast<int>(screen->logicalDotsPerInchY()));
  }
  m_layout.InitialLayout(QFontMetrics(font()).height(), scale, CTrayMenuLayout::kWidth);
  // Tall enough for every item: the items are never cut off at the bottom.
  setFixedSize(CTrayMenuLayout::kWidth, m_layout.PaintHeight());
}

QFont CTrayMenu::MenuFont() { return DialogFont(9.6); }

void CTrayMenu::ShowAt(const QPoint& pointer) {
  m_ui.AssertCurrent();
  QRect area(0, 0, 0, 0);
  if (const QScreen* screen = QGuiApplication::screenAt(pointer)) area = screen->geometry();
  else if (const QScreen* primary = QGuiApplication::primaryScreen()) area = primary->geometry();
  const tagMenuRect screenRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  int left = 0;
  int top = 0;
  CTrayMenuLayout::Place(pointer.x(), pointer.y(), width(), height(), screenRect, left, top);
  move(left, top);
  show();
  raise();
  activateWindow();
}

void CTrayMenu::paintEvent(QPaintEvent*) {
  m_layout.PaintLayout(width());
  QPainter painter(this);
  painter.setFont(font());
  for (const auto& item : m_layout.Items()) {
    const QRect rect = ToQRect(item.rect);
    if (item.separator) {
      painter.fillRect(rect, QColor(203, 203, 203));
      continue;
    }
    painter.fillRect(rect, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(CTrayMenuLayout::kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(item.text));
  }
  if (m_layout.ShowsHoverFrame()) {
    const auto& item = m_layout.Items()[static_cast<std::size_t>(m_layout.HoverIndex())];
    const QRect frame = ToQRect(CTrayMenuLayout::HoverFrame(item.rect));
    painter.fillRect(frame, QColor(195, 224, 238));
    painter.setPen(QPen(QColor(38, 160, 218), 1));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(ToQRect(item.rect).adjusted(CTrayMenuLayout::kTextIndent, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item.text));
  }
}

void CTrayMenu::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_layout.MouseMove(p.x(), p.y())) repaint();
  QWidget::mouseMoveEvent(event);
}

void CTrayMenu::leaveEvent(QEvent* event) {
  if (m_layout.MouseLeave()) repaint();
  QWidget::leaveEvent(event);
}

void CTrayMenu::mouseReleaseEvent(QMouseEvent* event) {
  // The hover index decides, as the menu has always done; the menu stays open
  // until it loses the activation.
  if (event->button() == Qt::LeftButton) {
    const auto action = m_layout.ClickAction();
    if (action != CTrayMenuLayout::Action::kNone && m_onAction) m_onAction(action);
  }
  QWidget::mouseReleaseEvent(event);
}

void CTrayMenu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hide();
}

void CTrayMenu::keyPressEvent(QKeyEvent* event) {
  // Enter on the menu ends the program like its exit item; Escape does nothing.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onAction) {
    m_onAction(CTrayMenuLayout::Action::kQuit);
    return;
  }
  if (event->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(event);
}
