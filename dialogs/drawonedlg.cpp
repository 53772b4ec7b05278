#include "dialogs/drawonedlg.h"

#include <chrono>

#include <QCloseEvent>

#include "dialogs/drawcursor.h"
#include "net/qzboardinfo.h"

CDrawOneDlg::CDrawOneDlg(IUiExecutor& ui, QWidget* parent, QSize size)
    : CDrawView(ui, parent, size, kCaption), m_picture(ClientSize().width(), ClientSize().height()) {
  m_picture.Fill(CDrawOnePass::kBackground);
}

CDrawOneDlg::~CDrawOneDlg() { StopDrawing(); }

void CDrawOneDlg::Start(std::shared_ptr<tagQZBoardInfo> board, std::shared_ptr<CDrawCursor> cursor,
                        bool landscape) {
  UiTasks().AssertCurrent();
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
  m_pass = std::make_unique<CDrawOnePass>(m_board, m_cursor, m_bLandscape, m_picture, PictureLock(), m_canvas, sink);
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
      return WaitAfterPass(false);
    case CDrawOnePass::Result::kDrew:
      break;
  }
  return WaitAfterPass(true);
}

void CDrawOneDlg::StopDrawing() {
  UiTasks().AssertCurrent();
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

QImage CDrawOneDlg::PictureView() const {
  return QImage(m_picture.Data(), m_picture.Width(), m_picture.Height(), m_picture.Stride(), QImage::Format_RGBX8888);
}

void CDrawOneDlg::closeEvent(QCloseEvent* event) {
  StopDrawing();
  QDialog::closeEvent(event);
}

void CDrawOneDlg::hideEvent(QHideEvent* event) {
  StopDrawing();
  QDialog::hideEvent(event);
}

void CDrawOneDlg::Repaint(const tagDrawRect& rect) { PostRepaint(rect); }

void CDrawOneDlg::RequestClose() {
  UiTasks().Post([this] { close(); });
}
