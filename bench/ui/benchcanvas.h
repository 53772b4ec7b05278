// The bench's page: three page-sized layers drawn in order (the page image, the
// recorded ink, the marks) and shown in a scroll area.
//
// Threads: UI thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

#include "bench/benchrecords.h"
#include "bench/benchview.h"

class CBenchCanvas final : public QWidget {
 public:
  // A white page of that size stands in for the page image when none is given.
  CBenchCanvas(int pageWidth, int pageHeight, QWidget* parent = nullptr);

  int PageWidth() const { return m_page.width(); }
  int PageHeight() const { return m_page.height(); }
  // Loads a page image; false (the white page stays) when it cannot be read.
  bool LoadPage(const QString& path);

  // Both cleared to the translucent white the layers start with.
  void ClearInk();
  void ClearMarks();
  void DrawInkSegment(int x0, int y0, int x1, int y1);
  void DrawInkStroke(const tagHWStrokeStruct& stroke);
  void DrawMarkRect(const tagHWRect& rect, const QColor& colour, int width);
  void DrawMarkStroke(const tagHWStrokeStruct& stroke, const QColor& colour, int width);
  void DrawMarkEllipse(int x, int y, int w, int h, const QColor& colour, bool filled);
  void DrawMarkSquare(int x, int y, int size, const QColor& colour, bool filled);
  // The three layers as the operator sees them.
  QImage Composite() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_page;
  QImage m_ink;
  QImage m_marks;
};

QColor ToQColor(tagBenchColour colour);
