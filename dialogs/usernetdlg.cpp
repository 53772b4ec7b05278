#include "dialogs/usernetdlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <mutex>

#include "app/boardoutput.h"
#include "app/boardswitches.h"
#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/uiexecutor.h"
#include "dialogs/cfgonedlg.h"
#include "dialogs/checkstate.h"
#include "dialogs/classtestdlg.h"
#include "dialogs/messagebox.h"
#include "dialogs/uifont.h"
#include "dialogs/usernetframes.h"
#include "dialogs/usernetgeometry.h"
#include "dialogs/usernetrows.h"
#include "net/boarddirectory.h"
#include "net/qzboardinfo.h"
#include "net/sendtesttable.h"
#include "net/uploadtable.h"

namespace geo = usernet::geometry;

namespace {

constexpr int kUpdateMs = 500;
constexpr const char* kStartTestCaption = "开始测试";
constexpr const char* kStopTestCaption = "结束测试";

void Place(QWidget* w, const geo::tagRect& r) { w->setGeometry(r.x, r.y, r.w, r.h); }

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A state icon: a coloured dot.
QIcon StateIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(3, 3, 10, 10);
  return QIcon(pixmap);
}

constexpr int kIconRole = Qt::UserRole + 1;  // the state icon a cell shows

}  // namespace

CUserNetDlg::CUserNetDlg(IBoardDirectory& boards, IBoardOutput& output, IBoardCommands& commands,
                         const CSendTestTable& tests, IClassTestHost& classTest, IUiExecutor& ui, DrawBoards draw)
    : m_boards(boards),
      m_output(output),
      m_commands(commands),
      m_tests(tests),
      m_classTest(classTest),
      m_ui(ui),
      m_draw(std::move(draw)) {
  m_ui.AssertCurrent();
  m_ownBox = std::make_unique<CQtMessageBox>(this);
  m_box = m_ownBox.get();
  m_runConfig = [this](QWidget* parent) -> std::optional<cfgone::tagCfgOneValues> {
    CCfgOneDlg dialog(parent, m_ui, m_box);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
  };
  setWindowTitle(Q("本地网络信息"));
  setAccessibleName(windowTitle());
  setFont(DialogFont());
  setFixedSize(geo::kDialogW, geo::kDialogH);
  // Unknown, offline, (unused), online.
  m_stateIcons = {StateIcon(QColor(150, 150, 150)), StateIcon(QColor(210, 60, 50)), StateIcon(QColor(230, 170, 30)),
                  StateIcon(QColor(40, 170, 70))};
  BuildControls();
  m_timer.setInterval(kUpdateMs);
  connect(&m_timer, &QTimer::timeout, this, [this] { UpdateList(); });
}

CUserNetDlg::~CUserNetDlg() {
  m_ui.AssertCurrent();
  // The test question dialog goes before the host it reads.
  m_classTestDlg.reset();
}

// ---- Construction -----------------------------------------------------------

void CUserNetDlg::BuildControls() {
  // Every control is a child of the dialog, which frees it; each carries its
  // caption (an edit: its label's text) as accessible name.
  auto button = [this](const char* caption, const geo::tagRect& r, void (CUserNetDlg::*handler)()) {
    auto* b = new QPushButton(Q(caption), this);
    b->setAccessibleName(b->text());
    b->setAutoDefault(false);
    Place(b, r);
    if (handler != nullptr) connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  auto label = [this](const char* caption, const geo::tagRect& r, QWidget* parent = nullptr) {
    auto* l = new QLabel(Q(caption), parent != nullptr ? parent : this);
    Place(l, r);
    return l;
  };
  auto edit = [this](QLabel* caption, const geo::tagRect& r) {
    auto* e = new QLineEdit(this);
    e->setAccessibleName(caption->text());
    caption->setBuddy(e);
    Place(e, r);
    return e;
  };
  auto check = [this](const char* caption, const geo::tagRect& r) {
    auto* c = new QCheckBox(Q(caption), this);
    c->setAccessibleName(c->text());
    Place(c, r);
    return c;
  };
  auto group = [this](const char* caption, const geo::tagRect& r) {
    auto* g = new QGroupBox(Q(caption), this);
    g->setAccessibleName(g->title());
    Place(g, r);
    return g;
  };
  // Radio buttons sit on the dialog over their group's frame, so that their
  // geometry is in dialog pixels; each group's buttons exclude each other.
  auto radio = [this](const char* caption, const geo::tagRect& r, QGroupBox* owner) {
    auto* b = new QRadioButton(Q(caption), owner);
    b->setAccessibleName(b->text());
    b->setGeometry(r.x - owner->x(), r.y - owner->y(), r.w, r.h);
    return b;
  };

  BuildGrid();

  m_selectAll = check("全选", geo::kSelectAll);
  qz::dialogs::OnStateChange(m_selectAll, this, [this] { OnBnClickedSelectAll(); });
  m_invert = check("反选", geo::kInvert);
  qz::dialogs::OnStateChange(m_invert, this, [this] { OnBnClickedInvert(); });
  m_online = edit(label("在线数:", geo::kOnlineLabel), geo::kOnline);
  m_online->setReadOnly(true);
  button("刷新", geo::kRefresh, &CUserNetDlg::RefreshList);
  button("清除", geo::kClear, &CUserNetDlg::OnBnClickedClear);
  button("绘制", geo::kDraw, &CUserNetDlg::OnBnClickedDraw);
  button("强度", geo::kStrength, &CUserNetDlg::OnBnClickedStrength);
  auto* lockButton = button("锁定", geo::kLock, nullptr);
  connect(lockButton, &QPushButton::clicked, this, [this] { SendLock(true); });
  auto* unlockButton = button("解锁", geo::kUnlock, nullptr);
  connect(unlockButton, &QPushButton::clicked, this, [this] { SendLock(false); });
  button("配置", geo::kConfig, &CUserNetDlg::OnBnClickedConfig);
  button("互动", geo::kInteract, &CUserNetDlg::OnBnClickedInteract);

  m_text = new QPlainTextEdit(this);
  m_text->setAccessibleName(label("发送内容:", geo::kTextLabel)->text());
  Place(m_text, geo::kText);
  auto* templates = group("内容模板", geo::kTemplateGroup);
  m_templateNB = radio("NB", geo::kTemplateNB, templates);
  m_templateWifi = radio("Wifi", geo::kTemplateWifi, templates);
  qz::dialogs::OnStateChange(m_templateNB, this, [this](bool on) {
    if (on) m_text->setPlainText(Q(usernet::kTemplateNB));
  });
  qz::dialogs::OnStateChange(m_templateWifi, this, [this](bool on) {
    if (on) m_text->setPlainText(Q(usernet::kTemplateWifi));
  });
  auto* position = group("显示位置", geo::kPositionGroup);
  m_middle = radio("中部", geo::kMiddle, position);
  m_bottom = radio("底部", geo::kBottom, position);
  m_middleTop = radio("中部顶行", geo::kMiddleTop, position);
  auto* font = group("字体", geo::kFontGroup);
  m_large = radio("大", geo::kLarge, font);
  m_small = radio("小", geo::kSmall, font);

  m_colourPos = edit(label("第X个:", geo::kColourPosLabel), geo::kColourPos);
  m_colourName = new QComboBox(this);
  m_colourName->setAccessibleName(Q("颜色"));
  Place(m_colourName, geo::kColourName);
  for (const auto& c : usernet::kColourTable) m_colourName->addItem(Q(c.name));
  m_colourCode = edit(label("颜色值:", geo::kColourCodeLabel), geo::kColourCode);
  connect(m_colourName, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(usernet::kColourTable.size())) {
      m_colourCode->setText(Q(usernet::kColourTable[static_cast<std::size_t>(index)].code));
    }
  });
  m_colourTarget = new QComboBox(this);
  m_colourTarget->setAccessibleName(Q("颜色对象"));
  Place(m_colourTarget, geo::kColourTarget);
  m_colourTarget->addItems({Q("文字"), Q("底色")});
  button("添加", geo::kAddColour, &CUserNetDlg::OnBnClickedAddColor);
  m_colourCount = edit(label("颜色数:", geo::kColourCountLabel), geo::kColourCount);
  m_colourEntries = edit(label("颜色列表:", geo::kColourEntriesLabel), geo::kColourEntries);
  m_autoReply = check("自动响应", geo::kAutoReply);
  button("发送", geo::kSend, &CUserNetDlg::OnBnClickedSend);

  group("并发测试", geo::kTestGroup);
  m_interval = edit(label("间隔:", geo::kIntervalLabel), geo::kInterval);
  m_count = edit(label("次数:", geo::kCountLabel), geo::kCount);
  m_interval->setText(QStringLiteral("10"));
  m_count->setText(QStringLiteral("500"));
  m_startTest = button(kStartTestCaption, geo::kStartTest, &CUserNetDlg::OnBnClickedStartTest);

  m_middle->setChecked(true);
  m_large->setChecked(true);
  m_autoReply->setChecked(true);
  m_colourName->setCurrentIndex(0);
  m_colourTarget->setCurrentIndex(0);
  m_colourCode->clear();
}

void CUserNetDlg::BuildGrid() {
  m_grid = new QTableWidget(0, usernet::kColumnCount, this);
  m_grid->setAccessibleName(Q("板子列表"));
  Place(m_grid, geo::kGrid);
  QStringList headers;
  for (const auto& c : usernet::kColumns) headers << Q(c.header);
  m_grid->setHorizontalHeaderLabels(headers);
  for (int i = 0; i < usernet::kColumnCount; ++i) {
    m_grid->setColumnWidth(i, usernet::kColumns[static_cast<std::size_t>(i)].width);
  }
  m_grid->setColumnHidden(0, true);
  m_grid->verticalHeader()->setVisible(false);
  m_grid->verticalHeader()->setDefaultSectionSize(22);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- Showing and the update timer ---------------------------------------------

void CUserNetDlg::showEvent(QShowEvent* event) {
  m_ui.AssertCurrent();
  QDialog::showEvent(event);
  RefreshList();
  UpdateList();
  StartTimer();
}

void CUserNetDlg::hideEvent(QHideEvent* event) {
  m_ui.AssertCurrent();
  QDialog::hideEvent(event);
  StopTimer();
}

void CUserNetDlg::StartTimer() {
  if (!m_timer.isActive()) m_timer.start();
}

void CUserNetDlg::StopTimer() { m_timer.stop(); }

// ---- Rows ---------------------------------------------------------------------

void CUserNetDlg::SetUploads(const CUploadTable* uploads) {
  m_ui.AssertCurrent();
  m_uploads = uploads;
}

void CUserNetDlg::RefreshList() {
  m_ui.AssertCurrent();
  m_grid->setRowCount(0);
  m_rows.clear();
  for (auto& board : m_boards.GetBoards()) {
    if (!board || !usernet::HasRow(*board)) continue;
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* idItem = new QTableWidgetItem(QString::fromStdString(AnsiToUtf8(board->m_strBoardId)));
    idItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    idItem->setCheckState(Qt::Unchecked);
    m_grid->setItem(row, 1, idItem);
    for (int col = 2; col < usernet::kColumnCount; ++col) m_grid->setItem(row, col, new QTableWidgetItem());
    m_rows.push_back(std::move(board));
  }
}

void CUserNetDlg::UpdateList() {
  m_ui.AssertCurrent();
  int online = 0;
  for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
    const auto& board = m_rows[static_cast<std::size_t>(row)];
    if (!board) continue;
    std::optional<usernet::tagMemberColumns> member;
    // Members change on socket threads too: the row shows a copy.
    if (const std::optional<tagUserBoardInfo> m = m_boards.CopyMember(board->m_strBoardId)) {
      member = usernet::tagMemberColumns::From(*m);
    }
    const usernet::tagBoardSide side{m_uploads ? m_uploads->Position(board) : 0, m_tests.Counts(board),
                                     ShowsStrength(board)};
    const auto texts = usernet::BuildRow(*board, member, side);
    if (!texts) continue;
    if (board->m_nState.load() == kBoardOnline) ++online;
    QTableWidgetItem* state = m_grid->item(row, 2);
    if (state->data(kIconRole).toInt() != texts->stateIcon + 1) {
      state->setIcon(m_stateIcons[static_cast<std::size_t>(texts->stateIcon)]);
      state->setData(kIconRole, texts->stateIcon + 1);
    }
    for (int col = 2; col < usernet::kColumnCount; ++col) {
      const QString text = QString::fromStdString(texts->cells[static_cast<std::size_t>(col)]);
      QTableWidgetItem* item = m_grid->item(row, col);
      if (item->text() != text) item->setText(text);
    }
  }
  m_online->setText(QString::number(online));
}

CUserNetDlg::Boards CUserNetDlg::CheckedBoards() const {
  m_ui.AssertCurrent();
  Boards boards;
  for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
    const QTableWidgetItem* item = m_grid->item(row, 1);
    const auto& board = m_rows[static_cast<std::size_t>(row)];
    if (item != nullptr && item->checkState() == Qt::Checked && board) boards.push_back(board);
  }
  return boards;
}

void CUserNetDlg::OnBnClickedSelectAll() {
  const Qt::CheckState state = m_selectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int row = 0; row < m_grid->rowCount(); ++row) m_grid->item(row, 1)->setCheckState(state);
}

void CUserNetDlg::OnBnClickedInvert() {
  for (int row = 0; row < m_grid->rowCount(); ++row) {
    QTableWidgetItem* item = m_grid->item(row, 1);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

// ---- Commands -------------------------------------------------------------------

void CUserNetDlg::OnBnClickedDraw() {
  const Boards boards = CheckedBoards();
  if (boards.empty() || !m_draw) return;
  m_draw(boards, false, false);
}

void CUserNetDlg::OnBnClickedClear() {
  for (const auto& board : CheckedBoards()) {
    // The counters start again from here: points so far become the base, and
    // the upload starts again at point 0.
    board->ResetDrawPos();
  }
  UpdateList();
}

bool CUserNetDlg::ShowsStrength(const std::shared_ptr<tagQZBoardInfo>& board) const {
  m_ui.AssertCurrent();
  return m_strengthShown.contains(board);
}

void CUserNetDlg::OnBnClickedStrength() {
  for (const auto& board : CheckedBoards()) {
    if (const auto it = m_strengthShown.find(board); it != m_strengthShown.end()) {
      m_strengthShown.erase(it);
      continue;
    }
    m_commands.QueryStrength(board);
    std::erase_if(m_strengthShown, [](const auto& shown) { return shown.expired(); });
    m_strengthShown.insert(board);
  }
}

void CUserNetDlg::OnBnClickedStartTest() {
  if (m_startTest->text() == Q(kStartTestCaption)) {
    const int interval = usernet::ParseInt(m_interval->text().toStdWString());
    const int count = usernet::ParseInt(m_count->text().toStdWString());
    Boards boards = CheckedBoards();
    if (interval < 1 || count < 1 || boards.empty()) return;
    m_startTest->setText(Q(kStopTestCaption));
    m_startTest->setAccessibleName(m_startTest->text());
    m_commands.StartSendTest(std::move(boards), count, interval);
    return;
  }
  m_commands.StopSendTest();
  m_startTest->setText(Q(kStartTestCaption));
  m_startTest->setAccessibleName(m_startTest->text());
}

void CUserNetDlg::OnBnClickedSend() {
  usernet::tagTextFrameInput input;
  input.text = m_text->toPlainText().toStdWString();
  input.colourCount = m_colourCount->text().toStdWString();
  input.colourEntries = m_colourEntries->text().toStdWString();
  input.large = m_large->isChecked();
  input.position = m_middleTop->isChecked() ? 2 : m_bottom->isChecked() ? 1 : 0;
  const auto result = usernet::BuildTextFrame(input);
  if (!result.message.empty()) {
    m_box->Show(result.message);
    return;
  }
  if (result.frame.empty()) return;
  for (const auto& board : CheckedBoards()) m_output.QueueFrame(board->m_dwConnID.load(), result.frame);
}

void CUserNetDlg::OnBnClickedAddColor() {
  const auto result = usernet::AddColourEntry(m_colourPos->text().toStdWString(), m_colourCode->text().toStdWString(),
                                              m_colourTarget->currentIndex() == 1,
                                              m_colourEntries->text().toStdWString(),
                                              m_colourCount->text().toStdWString());
  if (!result.message.empty()) {
    m_box->Show(result.message);
    return;
  }
  if (!result.added) return;
  m_colourEntries->setText(QString::fromStdWString(result.entries));
  m_colourCount->setText(QString::fromStdWString(result.count));
}

void CUserNetDlg::OnBnClickedConfig() {
  if (!m_runConfig) return;
  const auto values = m_runConfig(this);
  if (!values) return;
  // Through the wide text and back, as the frame was always sent.
  const std::string frame = WideToAnsi(Utf8ToWide(usernet::BuildConfigFrame(*values)));
  // Direct, not through the ring.
  for (const auto& board : CheckedBoards()) m_commands.SendCmd(board, frame);
}

void CUserNetDlg::SendLock(bool lock) {
  const std::string frame = usernet::BuildLockFrame(lock);
  for (const auto& board : CheckedBoards()) m_commands.SendCmd(board, frame);
}

// ---- Test question dialog -----------------------------------------------------

std::unique_ptr<QWidget> CUserNetDlg::CreateClassTestDlg() {
  return std::make_unique<CClassTestDlg>(m_classTest, *m_box, m_ui, this);
}

void CUserNetDlg::OnBnClickedInteract() {
  if (!m_classTest.HasCurrentMeeting()) return;
  if (!m_classTestDlg) m_classTestDlg = CreateClassTestDlg();
  if (!m_classTestDlg) return;
  if (m_classTestDlg->isVisible()) m_classTestDlg->hide();
  else m_classTestDlg->show();
}
