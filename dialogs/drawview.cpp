#include "dialogs/drawview.h"

#include <chrono>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace {
QSize ScreenSize(QSize requested) {
  if (requested.isValid() && !requested.isEmpty()) {
    return requested;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize(800, 600);
}
}  // namespace

CDrawView::CDrawView(IUiExecutor& ui, QWidget* parent, QSize size, const char* caption)
    : QDialog(parent), m_size(ScreenSize(size)), m_uiTasks(ui) {
  m_uiTasks.AssertCurrent();
  setWindowTitle(QString::fromUtf8(caption));
  setAccessibleName(QString::fromUtf8(caption));
  setGeometry(0, 0, m_size.width(), m_size.height());
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CPeriodicWorker::Millis CDrawView::WaitAfterPass(bool drew) {
  return std::chrono::milliseconds(drew ? 0 : kIdleDelayMs);
}

QImage CDrawView::Picture() const {
  m_uiTasks.AssertCurrent();
  std::lock_guard<std::mutex> lock(m_pictureLock);
  return PictureView().copy();
}

void CDrawView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  std::lock_guard<std::mutex> lock(m_pictureLock);
  // Released before the lock: a drawing thread that paints next must find the
  // picture unshared, or its painter would copy it.
  const QImage picture = PictureView();
  painter.drawImage(event->rect(), picture, event->rect());
}

void CDrawView::PostRepaint(const tagDrawRect& rect) {
  if (m_repaints.Add(rect)) {
    m_uiTasks.Post([this] { TakeRepaint(); });
  }
}

void CDrawView::TakeRepaint() {
  m_uiTasks.AssertCurrent();
  const tagDrawRect r = m_repaints.Take();
  if (!r.IsEmpty()) {
    update(QRect(r.left, r.top, r.Width(), r.Height()));
  }
}
