#include "dialogs/boardcanvas.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPen>

CBoardCanvas::CBoardCanvas(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("绘图区"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBoardCanvas::Clear() {
  if (m_image.size() != size()) {
    m_image = QImage(size(), QImage::Format_RGB32);
  }
  m_image.fill(kBackground);
  update();
}

void CBoardCanvas::DrawCurve(const CBoardStroke::Curve& curve, QColor colour, float width) {
  if (m_image.isNull() || curve.points.empty()) {
    return;
  }
  QPainter painter(&m_image);
  painter.setRenderHint(QPainter::Antialiasing);
  colour.setAlpha(255);
  QPen pen(colour, static_cast<qreal>(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  for (std::size_t i = 1; i < curve.points.size(); ++i) {
    const auto& a = curve.points[i - 1];
    const auto& b = curve.points[i];
    painter.drawLine(QPointF(static_cast<qreal>(a.x), static_cast<qreal>(a.y)),
                     QPointF(static_cast<qreal>(b.x), static_cast<qreal>(b.y)));
  }
  if (curve.points.size() == 1) {
    const auto& a = curve.points[0];
    painter.drawPoint(QPointF(static_cast<qreal>(a.x), static_cast<qreal>(a.y)));
  }
  update(QRect(QPoint(curve.box.left, curve.box.top), QPoint(curve.box.right, curve.box.bottom)));
}

void CBoardCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (m_image.isNull()) {
    painter.fillRect(event->rect(), QColor(kBackground));
    return;
  }
  painter.drawImage(event->rect(), m_image, event->rect());
}

void CBoardCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Clear();  // a new size starts a new page
}
