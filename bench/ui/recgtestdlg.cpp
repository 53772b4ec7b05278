#include "bench/ui/recgtestdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "bench/benchfiles.h"
#include "bench/markdetector.h"
#include "bench/strokeanalysis.h"
#include "bench/ui/benchcanvas.h"
#include "bench/ui/recgresultdlg.h"
#include "common/helpers.h"
#include "dialogs/messagebox.h"
#include "platform/modulepath.h"

namespace {

constexpr int kMarkWidth = 2;
constexpr int kFrameWait = 1000;   // ms an item's frame shows before its strokes
constexpr int kStrokeWait = 300;   // ms between an item's strokes

QString Gbk(const std::string& text) { return QString::fromStdWString(AnsiToWide(text)); }

}  // namespace

CRecgTestDlg::CRecgTestDlg(IBenchDevice& device, IMessageBox& messages, IUiExecutor& ui, int pageWidth,
                           int pageHeight, QWidget* parent)
    : QDialog(parent), m_device(device), m_messages(messages), m_bench(*this), m_uiTasks(ui) {
  m_uiTasks.AssertCurrent();
  setWindowTitle(QStringLiteral("识别测试"));
  setAccessibleName(windowTitle());
  m_trace = [](std::string_view text) {
    std::fprintf(stderr, "%s [%04d:%04d] %.*s\n", "[KMTDFastFind] ", static_cast<int>(::getpid()),
                 static_cast<int>(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 10000),
                 static_cast<int>(text.size()), text.data());
  };

  m_canvas = new CBenchCanvas(pageWidth, pageHeight);
  m_canvas->LoadPage(QString::fromStdString(qz::platform::BuildModulePath("", "A4T.bmp")));
  m_scroll = new QScrollArea(this);
  m_scroll->setWidget(m_canvas);
  m_scroll->setAccessibleName(QStringLiteral("页面"));
  m_scroll->setMinimumSize(600, 400);

  auto* buttons = new QGridLayout;
  const struct {
    const char* caption;
    void (CRecgTestDlg::*slot)();
  } rows[] = {
      {"清空", &CRecgTestDlg::ClearMarks},      {"读取原始数据", &CRecgTestDlg::OnReadRawData},
      {"识别数据", &CRecgTestDlg::OnRecognize}, {"绘制", &CRecgTestDlg::Draw},
      {"连接", &CRecgTestDlg::Connect},         {"保存数据", &CRecgTestDlg::OnSaveData},
      {"播放", &CRecgTestDlg::Play},            {"预处理", &CRecgTestDlg::Preprocess},
      {"读取识别结果", &CRecgTestDlg::OnReadResult}, {"初始化", &CRecgTestDlg::Init},
      {"后处理", nullptr},                      {"输出数据", nullptr},
  };
  const std::pair<const char*, BenchControl> callControls[] = {
      {"读取原始数据", BenchControl::kReadRawData}, {"识别数据", BenchControl::kRecognize},
      {"预处理", BenchControl::kPreprocess},       {"读取识别结果", BenchControl::kReadResult},
      {"初始化", BenchControl::kInit},             {"后处理", BenchControl::kPostprocess},
  };
  int at = 0;
  for (const auto& r : rows) {
    QPushButton* b = AddButton(QString::fromUtf8(r.caption), r.slot);
    for (const auto& [caption, control] : callControls) {
      if (std::string_view(r.caption) == caption) m_callControls.emplace_back(control, b);
    }
    buttons->addWidget(b, at / 2, at % 2);
    if (r.slot == &CRecgTestDlg::Connect) m_connect = b;
    if (std::string_view(r.caption) == "后处理") connect(b, &QPushButton::clicked, this, [this] { Postprocess(); });
    if (std::string_view(r.caption) == "输出数据") connect(b, &QPushButton::clicked, this, [this] { OutputData(); });
    ++at;
  }
  m_strokeIndex = new QLineEdit(this);
  m_strokeIndex->setValidator(new QIntValidator(0, 1000000, m_strokeIndex));
  m_strokeIndex->setAccessibleName(QStringLiteral("测试"));
  QPushButton* test = AddButton(QStringLiteral("测试"), &CRecgTestDlg::TestStroke);
  buttons->addWidget(m_strokeIndex, at / 2 + 1, 0);
  buttons->addWidget(test, at / 2 + 1, 1);

  auto* checks = new QHBoxLayout;
  m_selectAll = new QCheckBox(QStringLiteral("全选"), this);
  m_rawTrajectory = new QCheckBox(QStringLiteral("原轨迹"), this);
  m_rawTrajectory->setChecked(true);
  auto* request = new QCheckBox(QStringLiteral("请求识别"), this);
  auto* visible = new QCheckBox(QStringLiteral("仅可视单元"), this);
  for (QCheckBox* c : {m_selectAll, m_rawTrajectory, request, visible}) {
    c->setAccessibleName(c->text());
    checks->addWidget(c);
  }
  connect(m_selectAll, &QCheckBox::toggled, this, &CRecgTestDlg::SelectAll);
  m_language = new QComboBox(this);
  m_language->addItems({QStringLiteral("英文"), QStringLiteral("中文"), QStringLiteral("数学")});
  m_language->setCurrentIndex(1);
  m_language->setAccessibleName(QStringLiteral("语言"));
  checks->addWidget(m_language);

  m_grid = new QTableWidget(0, 5, this);
  m_grid->setAccessibleName(QStringLiteral("识别结果"));
  m_grid->setHorizontalHeaderLabels(
      {QString(), QStringLiteral("类型"), QStringLiteral("子类"), QStringLiteral("区域"), QStringLiteral("内容")});
  m_grid->setColumnHidden(0, true);
  m_grid->setColumnWidth(1, 100);
  m_grid->setColumnWidth(2, 60);
  m_grid->setColumnWidth(3, 100);
  m_grid->setColumnWidth(4, 150);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->verticalHeader()->setVisible(false);

  m_status = new QLabel(this);
  m_status->setAccessibleName(QStringLiteral("状态"));

  auto* side = new QVBoxLayout;
  side->addLayout(buttons);
  side->addLayout(checks);
  side->addWidget(m_status);
  side->addWidget(m_grid, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_scroll, 3);
  layout->addLayout(side, 2);

  m_player = new QTimer(this);
  m_player->setSingleShot(true);
  connect(m_player, &QTimer::timeout, this, &CRecgTestDlg::OnPlayStep);

  // The sink is taken back before the dialog goes (destructor), so `this` stays valid.
  m_device.SetPenSink([this](const tagBenchPenEvent& event) { m_uiTasks.Post([this, event] { OnPenEvent(event); }); });
  resize(1200, 700);
}

CRecgTestDlg::~CRecgTestDlg() {
  m_uiTasks.AssertCurrent();
  StopPlay();
  m_device.SetPenSink({});
  if (m_device.IsConnected()) m_device.Close();
  ClearGridRows();
}

QPushButton* CRecgTestDlg::AddButton(const QString& caption, void (CRecgTestDlg::*slot)()) {
  auto* b = new QPushButton(caption, this);
  b->setAccessibleName(caption);
  if (slot != nullptr) connect(b, &QPushButton::clicked, this, slot);
  return b;
}

void CRecgTestDlg::Trace(std::string_view text) {
  if (m_trace) m_trace(text);
}

void CRecgTestDlg::DrawMarkRect(const tagHWRect& rect, tagBenchColour colour) {
  m_uiTasks.AssertCurrent();
  m_canvas->DrawMarkRect(rect, ToQColor(colour), kMarkWidth);
}

void CRecgTestDlg::PresentMarkLayer() {
  m_uiTasks.AssertCurrent();
  m_canvas->update();
}

void CRecgTestDlg::OnBlocksReplaced() {
  m_uiTasks.AssertCurrent();
  ClearGridRows();
  FillBlockGrid();
}

void CRecgTestDlg::ShowFailure(const std::string& message) {
  if (!message.empty()) m_messages.Show(message);
}

void CRecgTestDlg::UpdateCallControls() {
  for (const auto& [control, button] : m_callControls) button->setEnabled(m_bench.IsEnabled(control));
  const QString status = QString::fromUtf8(m_bench.StatusText());
  m_status->setText(status);
  m_status->setAccessibleDescription(status);
  if (m_bench.PendingCall() != BenchCall::kNone) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

// ---- Grid -------------------------------------------------------------------

void CRecgTestDlg::ClearGridRows() {
  // The rows point into the lists: they go first, before anything they show.
  m_grid->setRowCount(0);
  m_rows.clear();
}

void CRecgTestDlg::AddGridRow(const tagHWRecgElementStruct* element, const tagHWRecgSuperBlockStruct* block) {
  tagCtrlRecgDataStruct rowData(element != nullptr ? 0 : 1);
  rowData.m_pElement = element;
  rowData.m_pBlock = block;
  m_rows.push_back(rowData);
  const int row = m_grid->rowCount();
  m_grid->insertRow(row);
  QString type, kind, label;
  tagHWRect box;
  if (element != nullptr) {
    type = QStringLiteral("%1[%2]").arg(QString::fromStdString(element->m_strType)).arg(element->m_nId);
    kind = QString::fromStdString(element->m_strKind);
    box = element->m_rcBox;
    label = Gbk(element->m_strLabel);
  } else {
    type = QStringLiteral("%1[%2]").arg(QString::fromStdString(block->m_strType)).arg(block->m_nIndex);
    kind = QString::fromStdString(block->m_strKind);
    box = block->m_rcBox;
    label = Gbk(block->m_strLabel);
  }
  auto* first = new QTableWidgetItem(type);
  first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
  first->setCheckState(Qt::Unchecked);
  m_grid->setItem(row, 1, first);
  m_grid->setItem(row, 2, new QTableWidgetItem(kind));
  m_grid->setItem(row, 3, new QTableWidgetItem(
                              QStringLiteral("[%1,%2,%3,%4]").arg(box.left).arg(box.top).arg(box.right).arg(box.bottom)));
  m_grid->setItem(row, 4, new QTableWidgetItem(label));
}

void CRecgTestDlg::FillResultGrid() {
  for (const auto& e : m_bench.Data().m_vecElements) AddGridRow(e.get(), nullptr);
  FitColumns();
}

void CRecgTestDlg::FitColumns() {
  // Areas and labels are read in full: the columns grow to their texts.
  for (const auto& [column, least] : {std::pair{3, 100}, std::pair{4, 150}}) {
    m_grid->resizeColumnToContents(column);
    if (m_grid->columnWidth(column) < least) m_grid->setColumnWidth(column, least);
  }
}

void CRecgTestDlg::FillBlockGrid() {
  const CBenchData& d = m_bench.Data();
  for (const auto& e : d.m_vecTextElements) AddGridRow(e.get(), nullptr);
  for (const auto& e : d.m_vecOtherElements) AddGridRow(e.get(), nullptr);
  for (const auto& b : d.m_vecBlocks) AddGridRow(nullptr, b.get());
  FitColumns();
}

void CRecgTestDlg::SelectAll(bool checked) {
  m_uiTasks.AssertCurrent();
  for (int row = 0; row < m_grid->rowCount(); ++row) {
    if (QTableWidgetItem* item = m_grid->item(row, 1)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

// ---- Files and recognition ----------------------------------------------------

void CRecgTestDlg::OnReadRawData() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("数据文件(*.in);;所有文件(*)"));
  if (!path.isEmpty()) ReadRawData(path.toStdString());
}

void CRecgTestDlg::ReadRawData(const std::string& path) {
  m_uiTasks.AssertCurrent();
  StopPlay();
  ClearGridRows();
  if (m_bench.ReadRequestFile(path) > 0) DrawAllStrokes();
}

void CRecgTestDlg::OnSaveData() {
  const QString folder = QString::fromStdString(qz::platform::BuildModulePath("recg", ""));
  const QString path = QFileDialog::getSaveFileName(this, QString(), folder + QStringLiteral("test.in"),
                                                    QStringLiteral("文件 (*.in)"));
  if (!path.isEmpty()) SaveData(path.toStdString());
}

bool CRecgTestDlg::SaveData(const std::string& path) {
  m_uiTasks.AssertCurrent();
  std::string failure;
  const bool saved = m_bench.SaveRequestFile(path, m_rawTrajectory->isChecked(), &failure);
  ShowFailure(failure);
  return saved;
}

void CRecgTestDlg::OnRecognize() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("数据文件(*.in);;所有文件(*)"));
  if (!path.isEmpty()) Recognize(path.toStdString());
}

CBatchCall::Completion CRecgTestDlg::OnUiThread(std::function<void(const tagBatchOutcome&)> handle) {
  // The call is joined before the dialog goes (member order), so `this` stays valid.
  return [this, handle = std::move(handle)](tagBatchOutcome outcome) {
    // A posted call to a dialog that is gone is dropped with the dialog.
    m_uiTasks.Post([this, handle, outcome = std::move(outcome)] {
      handle(outcome);
      UpdateCallControls();
    });
  };
}

bool CRecgTestDlg::Recognize(const std::string& path) {
  m_uiTasks.AssertCurrent();
  if (Recognizing()) return false;
  StopPlay();
  ClearGridRows();
  const std::string body = m_bench.BeginRecognize(path);
  if (body.empty()) return false;
  const bool started = m_call.Start(m_language->currentIndex(), body, OnUiThread([this, path](const tagBatchOutcome& o) {
    // A dropped answer leaves the page shown now, and its rows, as they are.
    if (m_bench.AnswerIsStale()) {
      ShowFailure(m_bench.FinishRecognize(path, o));
      return;
    }
    ClearGridRows();
    ShowFailure(m_bench.FinishRecognize(path, o));
    FillResultGrid();
  }));
  if (!started) m_bench.AbandonCall();
  UpdateCallControls();
  return started;
}

void CRecgTestDlg::OnReadResult() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("数据文件(*.out);;所有文件(*)"));
  if (!path.isEmpty()) ReadResult(path.toStdString());
}

void CRecgTestDlg::ReadResult(const std::string& path) {
  m_uiTasks.AssertCurrent();
  StopPlay();
  ClearGridRows();
  m_bench.ReadResultFile(path);
  DrawResultStrokes();
  FillResultGrid();
}

void CRecgTestDlg::Preprocess() {
  m_uiTasks.AssertCurrent();
  if (Recognizing()) return;
  StopPlay();
  ClearGridRows();
  m_bench.Preprocess();
  if (m_grid->rowCount() == 0) FillBlockGrid();
}

bool CRecgTestDlg::Postprocess() {
  m_uiTasks.AssertCurrent();
  if (Recognizing()) return false;
  StopPlay();
  // Shape items are dropped here: the rows showing them go first.
  ClearGridRows();
  const std::string body = m_bench.BeginPostprocess(m_rawTrajectory->isChecked());
  FillBlockGrid();
  const bool started = m_call.Start(m_language->currentIndex(), body, OnUiThread([this](const tagBatchOutcome& o) {
    if (m_bench.AnswerIsStale()) {
      ShowFailure(m_bench.FinishPostprocess(o));
      return;
    }
    ClearGridRows();
    ShowFailure(m_bench.FinishPostprocess(o));
    if (m_grid->rowCount() == 0) FillBlockGrid();
  }));
  if (!started) m_bench.AbandonCall();
  UpdateCallControls();
  return started;
}

CRecgResultDlg* CRecgTestDlg::ResultDialog() const { return m_resultDlg.data(); }

QString CRecgTestDlg::OutputData() {
  m_uiTasks.AssertCurrent();
  const QString text = Gbk(m_bench.OutputText());
  if (m_resultDlg.isNull()) m_resultDlg = new CRecgResultDlg(this);
  m_resultDlg->SetText(text);
  m_resultDlg->open();
  return text;
}

// ---- Drawing ------------------------------------------------------------------

void CRecgTestDlg::DrawAllStrokes() {
  for (const auto& s : m_bench.Data().m_vecStrokes) m_canvas->DrawInkStroke(*s);
}

void CRecgTestDlg::DrawResultStrokes() {
  for (const auto& s : m_bench.Data().m_vecResultStrokes) m_canvas->DrawMarkStroke(*s, Qt::red, 2);
}

void CRecgTestDlg::Draw() {
  m_uiTasks.AssertCurrent();
  for (int row = 0; row < m_grid->rowCount() && row < static_cast<int>(m_rows.size()); ++row) {
    const QTableWidgetItem* item = m_grid->item(row, 1);
    if (item == nullptr || item->checkState() != Qt::Checked) continue;
    const tagCtrlRecgDataStruct& shown = m_rows[static_cast<size_t>(row)];
    if (shown.m_pBlock != nullptr) {
      DrawMarkRect(shown.m_pBlock->m_rcBox, qz::bench::kMarkRed);
    } else if (shown.m_pElement != nullptr) {
      const tagHWRect& r = shown.m_pElement->m_rcBox;
      if (r.left < r.right && r.top < r.bottom) DrawMarkRect(r, qz::bench::kMarkRed);
      for (const auto& i : shown.m_pElement->m_vecItems) DrawMarkRect(i->m_rcBox, qz::bench::kMarkRed);
    }
  }
  PresentMarkLayer();
}

void CRecgTestDlg::ClearMarks() {
  m_uiTasks.AssertCurrent();
  m_canvas->ClearMarks();
}

void CRecgTestDlg::Init() {
  m_uiTasks.AssertCurrent();
  StopPlay();
  m_canvas->ClearInk();
  m_canvas->ClearMarks();
  ClearGridRows();
  m_bench.Clear();
}

void CRecgTestDlg::DrawStrokeNodes(const tagHWStrokeStruct& stroke, int dx, int dy) {
  for (const CTimedPoint* p : stroke.m_vecKeyPoints) {
    const int x = p->m_x + dx;
    const int y = p->m_y + dy;
    switch (p->m_nPointClass) {
      case QZSTART_POINT:
      case QZSPACE_POINT:
      case QZSTOP_POINT: m_canvas->DrawMarkEllipse(x, y, 4, 4, Qt::black, false); break;
      case QZDEFLECT_POINT: m_canvas->DrawMarkSquare(x, y, 8, Qt::blue, true); break;
      case QZBREAK_POINT: m_canvas->DrawMarkEllipse(x, y, 4, 4, Qt::green, false); break;
      case QZCORNER_POINT: m_canvas->DrawMarkEllipse(x, y, 4, 4, Qt::red, false); break;
      case QZSTATION_POINT: m_canvas->DrawMarkSquare(x, y, 8, QColor(160, 32, 240), false); break;
      default: break;
    }
  }
  for (const std::string& line : StrokeTraceLines(stroke)) Trace(line);
}

void CRecgTestDlg::TestStroke() {
  m_uiTasks.AssertCurrent();
  auto& strokes = m_bench.Data().m_vecStrokes;
  if (strokes.empty()) return;
  int index = static_cast<int>(strokes.size()) - 1;
  if (!m_strokeIndex->text().trimmed().isEmpty()) {
    bool ok = false;
    index = m_strokeIndex->text().trimmed().toInt(&ok);
    // An index outside the strokes names nothing to analyse.
    if (!ok || index < 0 || index >= static_cast<int>(strokes.size())) return;
  }
  tagHWStrokeStruct* stroke = strokes[static_cast<size_t>(index)].get();
  AnalyseStroke(stroke);
  DrawStrokeNodes(*stroke, 100, 100);
  CMarkDetector(m_bench.Data()).detectStrokeMark(stroke);  // looked at in the trace only
}

// ---- Play -----------------------------------------------------------------------

void CRecgTestDlg::Play() {
  m_uiTasks.AssertCurrent();
  StopPlay();
  const CBenchData& d = m_bench.Data();
  std::vector<const tagHWRecgItemStruct*> items;
  for (int row = 0; row < m_grid->rowCount() && row < static_cast<int>(m_rows.size()); ++row) {
    const QTableWidgetItem* cell = m_grid->item(row, 1);
    if (cell == nullptr || cell->checkState() != Qt::Checked) continue;
    const tagCtrlRecgDataStruct& shown = m_rows[static_cast<size_t>(row)];
    if (shown.m_pElement != nullptr) {
      for (const auto& i : shown.m_pElement->m_vecItems) items.push_back(i.get());
    } else if (shown.m_pBlock != nullptr) {
      for (const auto& e : shown.m_pBlock->m_vecElements) {
        for (const auto& i : e->m_vecItems) items.push_back(i.get());
      }
    }
  }
  // The player keeps copies of what it draws: the lists may change while it plays.
  for (const tagHWRecgItemStruct* item : items) {
    PlayStep frame;
    frame.frame = true;
    frame.rect = item->m_rcBox;
    m_playSteps.push_back(frame);
    for (int id : item->m_vecStrokeIds) {
      const tagHWStrokeStruct* s = d.Stroke(id);
      if (s == nullptr) continue;
      PlayStep step;
      for (const auto& p : s->m_vecPoints) step.points.emplace_back(p->m_x, p->m_y);
      m_playSteps.push_back(std::move(step));
    }
  }
  m_playNext = 0;
  if (!m_playSteps.empty()) m_player->start(0);
}

bool CRecgTestDlg::Playing() const { return m_player->isActive(); }

void CRecgTestDlg::StopPlay() {
  m_player->stop();
  m_playSteps.clear();
  m_playNext = 0;
}

void CRecgTestDlg::OnPlayStep() {
  if (m_playNext >= m_playSteps.size()) {
    StopPlay();
    return;
  }
  const PlayStep& step = m_playSteps[m_playNext++];
  if (step.frame) {
    if (step.rect.Width() > 0 && step.rect.Height() > 0) m_canvas->DrawMarkRect(step.rect, Qt::blue, 2);
    m_player->start(kFrameWait);
  } else {
    tagHWStrokeStruct copy;
    for (const auto& [x, y] : step.points) copy.addStrokePoint(x, y, -1, 0);
    m_canvas->DrawMarkStroke(copy, Qt::green, 2);
    m_player->start(kStrokeWait);
  }
}

// ---- Device -----------------------------------------------------------------------

void CRecgTestDlg::Connect() {
  m_uiTasks.AssertCurrent();
  if (m_device.IsConnected()) {
    m_device.Close();
  } else {
    m_device.Open(m_canvas->PageWidth(), m_canvas->PageHeight());
  }
  UpdateConnectButton();
}

void CRecgTestDlg::UpdateConnectButton() {
  m_connect->setText(m_device.IsConnected() ? QStringLiteral("断开") : QStringLiteral("连接"));
  m_connect->setAccessibleName(m_connect->text());
}

void CRecgTestDlg::OnPenEvent(const tagBenchPenEvent& event) {
  m_uiTasks.AssertCurrent();
  switch (event.m_nEvent) {
    case 1:
      if (m_device.PenMode() != 1) return;
      m_bRecording = true;
      m_current.addStrokePoint(event.m_nX, event.m_nY, -1, event.m_nTime);
      break;
    case 2:
    case 3: {
      if (!m_bRecording) return;
      const CTimedPoint& last = *m_current.m_vecPoints.back();
      m_canvas->DrawInkSegment(last.m_x, last.m_y, event.m_nX, event.m_nY);
      m_current.addStrokePoint(event.m_nX, event.m_nY, -1, event.m_nTime);
      if (event.m_nEvent == 3) {
        auto& strokes = m_bench.Data().m_vecStrokes;
        auto stroke = std::make_unique<tagHWStrokeStruct>(static_cast<int>(strokes.size()));
        stroke->m_rcBox = m_current.m_rcBox;
        stroke->m_vecPoints = std::move(m_current.m_vecPoints);
        strokes.push_back(std::move(stroke));
        m_current.clearStrokeBuffer();
        m_bRecording = false;
      }
      break;
    }
    default: break;
  }
}
