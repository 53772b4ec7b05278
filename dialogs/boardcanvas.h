// The board set-up dialog's drawing area: an image of its own size that curves
// are drawn into and that paints itself. UI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "dialogs/boardstroke.h"

class CBoardCanvas : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kBackground = qRgb(249, 205, 173);

  explicit CBoardCanvas(QWidget* parent = nullptr);

  // Fills the image with the background and repaints it all.
  void Clear();
  // Draws the curve's segments and repaints the curve's box.
  void DrawCurve(const CBoardStroke::Curve& curve, QColor colour, float width);
  const QImage& Image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage m_image;
};
