#include "dialogs/drawdlg.h"

#include <chrono>
#include <mutex>
#include <string>

#include <QCloseEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "dialogs/drawlayout.h"
#include "dialogs/drawonedlg.h"
#include "net/qzboardinfo.h"

namespace {
// Colours are kept with red in the low byte.
QColor ToColour(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QRect ToQRect(const tagDrawRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QString RegionCaption(const tagQZDrawRegion& region) {
  std::string ids;
  for (const auto& board : region.boards) {
    if (board == nullptr) {
      continue;
    }
    if (!ids.empty()) {
      ids += ':';
    }
    ids += board->m_strBoardId;
  }
  return QString::fromStdString(ids);
}
}  // namespace

CDrawDlg::CDrawDlg(IUiExecutor& ui, QWidget* parent, QSize size)
    : CDrawView(ui, parent, size, kCaption), m_image(ClientSize(), QImage::Format_RGB32) {
  m_image.fill(ToColour(kBackground));
  m_single = std::make_unique<CDrawOneDlg>(ui, this, ClientSize());
}

CDrawDlg::~CDrawDlg() {
  UiTasks().AssertCurrent();
  ClearRegions();
  m_single.reset();
}

int CDrawDlg::Toggle(const Boards& boards, bool single, bool landscape) {
  UiTasks().AssertCurrent();
  // The views start drawing from what the boards write from now on.
  for (const auto& board : boards) {
    if (board != nullptr) {
      m_cursors.For(board)->ResetToBase(*board);
    }
  }
  if (isVisible()) {
    hide();
    ClearRegions();
    return 0;
  }
  LayoutRegions(boards, single, landscape);
  show();
  raise();
  activateWindow();
  return 1;
}

void CDrawDlg::LayoutRegions(const Boards& boards, bool single, bool landscape) {
  UiTasks().AssertCurrent();
  ClearRegions();
  m_regions = CDrawLayout::Layout(ClientSize().width(), ClientSize().height(), boards, single, landscape);
  if (m_regions.empty()) {
    return;
  }
  for (tagQZDrawRegion& region : m_regions) {
    for (std::size_t i = 0; i < region.boards.size(); ++i) {
      if (region.boards[i] != nullptr) {
        region.cursors[i] = m_cursors.For(region.boards[i]);
      }
    }
  }
  DrawAllRegions();
  m_worker.Start([this] { return WaitAfterPass(CDrawPass::Run(m_regions, *this)); },
                 std::chrono::milliseconds(kStartDelayMs));
}

void CDrawDlg::ClearRegions() {
  UiTasks().AssertCurrent();
  m_worker.Stop();
  while (!m_regions.empty()) {
    m_regions.pop_back();  // last first
  }
}

int CDrawDlg::RegionAt(QPoint point) const {
  UiTasks().AssertCurrent();
  for (std::size_t i = 0; i < m_regions.size(); ++i) {
    if (m_regions[i].Rect().Contains(point.x(), point.y())) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CDrawDlg::OpenBoardView(int region) {
  UiTasks().AssertCurrent();
  if (m_single->isVisible()) {
    m_single->StopDrawing();
    m_single->hide();
    return;
  }
  if (region < 0 || static_cast<std::size_t>(region) >= m_regions.size()) {
    return;
  }
  const tagQZDrawRegion& r = m_regions[static_cast<std::size_t>(region)];
  if (r.boards.size() != 1 || r.boards[0] == nullptr) {
    return;
  }
  r.cursors[0]->SetInSingleView(true);
  m_single->show();
  m_single->Start(r.boards[0], r.cursors[0], r.landscape);
}

void CDrawDlg::closeEvent(QCloseEvent* event) {
  ClearRegions();
  QDialog::closeEvent(event);
}

void CDrawDlg::hideEvent(QHideEvent* event) {
  ClearRegions();
  QDialog::hideEvent(event);
}

void CDrawDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  const int region = RegionAt(event->position().toPoint());
  if (region >= 0) {
    OpenBoardView(region);
  }
  QDialog::mouseDoubleClickEvent(event);
}

void CDrawDlg::DrawSegment(const tagQZBoardInfo& board, tagPagePoint from, tagPagePoint to) {
  std::lock_guard<std::mutex> lock(PictureLock());
  QPainter painter(&m_image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The board's pen: its palette colour and width 3, as made with the record.
  painter.setPen(QPen(ToColour(board.m_dwColor), kPenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void CDrawDlg::RedrawRegion(const tagQZDrawRegion& region) {
  {
    std::lock_guard<std::mutex> lock(PictureLock());
    QPainter painter(&m_image);
    PaintRegion(painter, region);
  }
  Repaint(region.Rect());
}

void CDrawDlg::Repaint(const tagDrawRect& rect) { PostRepaint(rect); }

void CDrawDlg::PaintRegion(QPainter& painter, const tagQZDrawRegion& region) {
  const QRect rect = ToQRect(region.Rect());
  painter.fillRect(rect, Qt::white);
  painter.setPen(ToColour(kCaptionColour));
  painter.setFont(QFont(QStringLiteral("Arial"), 12));
  painter.drawText(rect, Qt::AlignRight | Qt::AlignTop, RegionCaption(region));
}

void CDrawDlg::DrawAllRegions() {
  UiTasks().AssertCurrent();
  {
    std::lock_guard<std::mutex> lock(PictureLock());
    m_image.fill(ToColour(kBackground));
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const tagQZDrawRegion& region : m_regions) {
      PaintRegion(painter, region);
    }
  }
  update();
}
