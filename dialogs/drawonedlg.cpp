#include "dialogs/drawonedlg.h"

#include <chrono>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "dialogs/drawcursor.h"
#include "net/qzboardinfo.h"

namespace {
QSize ScreenSize(QSize requested) {
  if (requested.isValid() && !requested.isEmpty()) {
    return requested;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize(800, 600);
}

QImage View(const CPixelBuffer& picture) {
  return QImage(picture.Data(), picture.Width(), picture.Height(), picture.Stride(), QImage::Format_RGBX8888);
}
}  // namespace

CDrawOneDlg::CDrawOneDlg(IUiExecutor& ui, QWidget* parent, QSize size)
    : QDialog(parent), m_size(ScreenSize(size)), m_picture(m_size.width(), m_size.height()), m_uiTasks(ui) {
  m_uiTasks.AssertCurrent();
  setWindowTitle(QString::fromUtf8(kCaption));
  setAccessibleName(QString::fromUtf8(kCaption));
  setGeometry(0, 0, m_size.width(), m_size.height());
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_picture.Fill(CDrawOnePass::kBackground);
}

CDrawOneDlg::~CDrawOneDlg() { StopDrawing(); }

void CDrawOneDlg::Start(std::shared_ptr<tagQZBoardInfo> board, std::shared_ptr<CDrawCursor> cursor,
                        bool landscape) {
  m_uiTasks.AssertCurrent();
  StopDrawing();
  m_board = std::move(board);
  m_cursor = std::move(cursor);
  m_bLandscape = landscape;
  if (m_board == nullptr || m_cursor == nullptr) {
    return;
  }
  m_canvas.SetTarget(m_picture.Width(), m_picture.Height(), &m_picture);
  setWindowTitle(QString::fromStdString(m_board->m_strBoardId));
  IDrawOneSink& sink = *this;
  m_pass = std::make_unique<CDrawOnePass>(m_board, m_cursor, m_bLandscape, m_picture, m_pictureLock, m_canvas, sink);
  m_pass->PreparePage();
  m_bPassBegun = false;
  m_bPassEnded = false;
  m_worker.Start([this] { return DrawStep(); }, std::chrono::milliseconds(kStartDelayMs));
}

CPeriodicWorker::Millis CDrawOneDlg::DrawStep() {
  if (!m_bPassBegun) {
    m_pass->Begin();
    m_bPassBegun = true;
  }
  switch (m_pass->RunPass()) {
    case CDrawOnePass::Result::kEnd:
      // The board is done: its drawing flag is cleared now, and the thread
      // waits, drawing nothing more, until the view stops it.
      m_pass->End();
      m_bPassEnded = true;
      return CPeriodicWorker::kUntilWoken;
    case CDrawOnePass::Result::kIdle:
      return std::chrono::milliseconds(kIdleDelayMs);
    case CDrawOnePass::Result::kDrew:
      break;
  }
  return std::chrono::milliseconds(0);
}

void CDrawOneDlg::StopDrawing() {
  m_uiTasks.AssertCurrent();
  const bool started = m_worker.IsRunning();
  m_worker.Stop();
  // Stopped before the board was done, even during the start delay: the pass
  // ends here, once the thread is joined.
  if (started && !m_bPassEnded && m_pass != nullptr) {
    m_pass->End();
    m_bPassEnded = true;
  }
  m_canvas.ReleaseRenderers();
}

QImage CDrawOneDlg::Picture() const {
  m_uiTasks.AssertCurrent();
  std::lock_guard<std::mutex> lock(m_pictureLock);
  return View(m_picture).copy();
}

void CDrawOneDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  std::lock_guard<std::mutex> lock(m_pictureLock);
  painter.drawImage(event->rect(), View(m_picture), event->rect());
}

void CDrawOneDlg::closeEvent(QCloseEvent* event) {
  StopDrawing();
  QDialog::closeEvent(event);
}

void CDrawOneDlg::hideEvent(QHideEvent* event) {
  StopDrawing();
  QDialog::hideEvent(event);
}

void CDrawOneDlg::Repaint(const tagDrawRect& rect) {
  if (m_repaints.Add(rect)) {
    m_uiTasks.Post([this] { TakeRepaint(); });
  }
}

void CDrawOneDlg::RequestClose() {
  m_uiTasks.Post([this] { close(); });
}

void CDrawOneDlg::TakeRepaint() {
  m_uiTasks.AssertCurrent();
  const tagDrawRect r = m_repaints.Take();
  if (!r.IsEmpty()) {
    update(QRect(r.left, r.top, r.Width(), r.Height()));
  }
}
