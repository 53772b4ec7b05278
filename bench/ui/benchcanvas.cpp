#include "bench/ui/benchcanvas.h"

#include <QPainter>
#include <QPaintEvent>

namespace {
const QColor kLayerClear(255, 255, 255, 5);
constexpr int kInkWidth = 3;
}  // namespace

QColor ToQColor(tagBenchColour c) { return QColor(c.r, c.g, c.b, c.a); }

CBenchCanvas::CBenchCanvas(int pageWidth, int pageHeight, QWidget* parent)
    : QWidget(parent),
      m_page(pageWidth, pageHeight, QImage::Format_ARGB32_Premultiplied),
      m_ink(pageWidth, pageHeight, QImage::Format_ARGB32_Premultiplied),
      m_marks(pageWidth, pageHeight, QImage::Format_ARGB32_Premultiplied) {
  m_page.fill(Qt::white);
  ClearInk();
  ClearMarks();
  setFixedSize(pageWidth, pageHeight);
  setAccessibleName(QStringLiteral("画布"));
}

bool CBenchCanvas::LoadPage(const QString& path) {
  QImage image(path);
  if (image.isNull()) return false;
  QPainter p(&m_page);
  p.drawImage(QRect(0, 0, m_page.width(), m_page.height()), image);
  update();
  return true;
}

void CBenchCanvas::ClearInk() {
  m_ink.fill(kLayerClear);
  update();
}

void CBenchCanvas::ClearMarks() {
  m_marks.fill(kLayerClear);
  update();
}

void CBenchCanvas::DrawInkSegment(int x0, int y0, int x1, int y1) {
  QPainter p(&m_ink);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, kInkWidth));
  p.drawLine(x0, y0, x1, y1);
  update(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))).adjusted(-5, -5, 5, 5));
}

namespace {
void DrawPolyline(QImage& layer, const tagHWStrokeStruct& stroke, const QPen& pen) {
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(pen);
  const auto& pts = stroke.m_vecPoints;
  if (pts.size() == 1) p.drawPoint(pts[0]->m_x, pts[0]->m_y);
  for (size_t i = 1; i < pts.size(); ++i) p.drawLine(pts[i - 1]->m_x, pts[i - 1]->m_y, pts[i]->m_x, pts[i]->m_y);
}
}  // namespace

void CBenchCanvas::DrawInkStroke(const tagHWStrokeStruct& stroke) {
  DrawPolyline(m_ink, stroke, QPen(Qt::black, kInkWidth));
  update();
}

void CBenchCanvas::DrawMarkRect(const tagHWRect& rect, const QColor& colour, int width) {
  QPainter p(&m_marks);
  p.setPen(QPen(colour, width));
  p.drawRect(rect.left, rect.top, rect.Width(), rect.Height());
  update();
}

void CBenchCanvas::DrawMarkStroke(const tagHWStrokeStruct& stroke, const QColor& colour, int width) {
  DrawPolyline(m_marks, stroke, QPen(colour, width));
  update();
}

void CBenchCanvas::DrawMarkEllipse(int x, int y, int w, int h, const QColor& colour, bool filled) {
  QPainter p(&m_marks);
  p.setPen(QPen(colour, 2));
  if (filled) p.setBrush(colour);
  p.drawEllipse(x, y, w, h);
  update();
}

void CBenchCanvas::DrawMarkSquare(int x, int y, int size, const QColor& colour, bool filled) {
  QPainter p(&m_marks);
  p.setPen(QPen(colour, 2));
  if (filled) p.setBrush(colour);
  p.drawRect(x, y, size, size);
  update();
}

QImage CBenchCanvas::Composite() const {
  QImage out(m_page.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.drawImage(0, 0, m_page);
  p.drawImage(0, 0, m_ink);
  p.drawImage(0, 0, m_marks);
  return out;
}

void CBenchCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect r = event->rect();
  p.drawImage(r, m_page, r);
  p.drawImage(r, m_ink, r);
  p.drawImage(r, m_marks, r);
}
