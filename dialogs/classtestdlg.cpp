#include "dialogs/classtestdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Board-state images in the grid's order: unknown, offline, (unused), online.
QIcon StateIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(colour.darker(150));
  painter.drawEllipse(2, 2, 12, 12);
  return QIcon(pixmap);
}

struct Column {
  const char* header;
  int width;
};
constexpr Column kColumns[] = {{"板子ID", 150}, {"状态", 100},   {"会议ID", 100}, {"用户ID", 100},
                               {"题目ID", 100}, {"作答信息", 100}, {"用时(s)", 80}, {"结果", 80}};

QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  buddy->setAccessibleName(text);
  return label;
}

}  // namespace

CClassTestDlg::CClassTestDlg(IClassTestHost& host, IMessageBox& messages, IUiExecutor& ui, QWidget* parent)
    : QDialog(parent), logic_(host, messages, ui) {
  setWindowTitle(QStringLiteral("互动测试"));
  setAccessibleName(windowTitle());
  stateIcons_ = {StateIcon(Qt::gray), StateIcon(Qt::red), StateIcon(Qt::yellow), StateIcon(Qt::green)};

  type_ = new QComboBox(this);
  for (const auto& item : CClassTestLogic::TypeItems()) type_->addItem(QString::fromUtf8(item.text), item.kind);
  start_ = new QPushButton(this);

  auto* yesNoBox = new QGroupBox(QStringLiteral("判断"), this);
  auto* yesNoLayout = new QHBoxLayout(yesNoBox);
  yesNoGroup_ = new QButtonGroup(this);
  const char* yesNoTexts[] = {"是", "否"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QRadioButton(QString::fromUtf8(yesNoTexts[i]), yesNoBox);
    button->setAccessibleName(button->text());
    yesNoGroup_->addButton(button, i);
    yesNoLayout->addWidget(button);
    yesNo_[static_cast<std::size_t>(i)] = button;
  }

  auto* singleBox = new QGroupBox(QStringLiteral("单选"), this);
  auto* singleLayout = new QHBoxLayout(singleBox);
  singleGroup_ = new QButtonGroup(this);
  auto* checkBox = new QGroupBox(QStringLiteral("复选"), this);
  auto* checkLayout = new QHBoxLayout(checkBox);
  for (int i = 0; i < 6; ++i) {
    const QString letter(QChar('A' + i));
    auto* radio = new QRadioButton(letter, singleBox);
    radio->setAccessibleName(QStringLiteral("单选 ") + letter);
    singleGroup_->addButton(radio, i);
    singleLayout->addWidget(radio);
    single_[static_cast<std::size_t>(i)] = radio;
    auto* check = new QCheckBox(letter, checkBox);
    check->setAccessibleName(QStringLiteral("复选 ") + letter);
    checkLayout->addWidget(check);
    checks_[static_cast<std::size_t>(i)] = check;
  }

  fillIn_ = new QLineEdit(this);
  question_ = new QComboBox(this);
  question_->setMinimumContentsLength(24);

  grid_ = new QTableWidget(0, 8, this);
  QStringList headers;
  for (const Column& column : kColumns) headers << QString::fromUtf8(column.header);
  grid_->setHorizontalHeaderLabels(headers);
  for (int i = 0; i < 8; ++i) grid_->setColumnWidth(i, kColumns[i].width);
  grid_->verticalHeader()->hide();  // the grid's label column is hidden
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setAccessibleName(QStringLiteral("板子作答"));

  auto* top = new QHBoxLayout;
  top->addWidget(Label(QStringLiteral("题型:"), type_, this));
  top->addWidget(type_);
  top->addWidget(start_);
  top->addStretch();
  top->addWidget(Label(QStringLiteral("选择题目:"), question_, this));
  top->addWidget(question_);
  auto* answers = new QHBoxLayout;
  answers->addWidget(yesNoBox);
  answers->addWidget(singleBox);
  answers->addWidget(checkBox);
  auto* fill = new QHBoxLayout;
  fill->addWidget(Label(QStringLiteral("录入答案:"), fillIn_, this));
  fill->addWidget(fillIn_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(answers);
  layout->addLayout(fill);
  layout->addWidget(grid_, 1);
  resize(940, 460);

  connect(start_, &QPushButton::clicked, this, &CClassTestDlg::OnStartAnswer);
  connect(question_, &QComboBox::currentIndexChanged, this, &CClassTestDlg::OnQuestionChosen);
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (logic_.Running()) UpdateBoardStates();
  });

  // Initialisation: a fresh id prefix, the first type, "空" in the question list.
  logic_.Init();
  yesNo_[0]->setChecked(true);
  single_[0]->setChecked(true);
  type_->setCurrentIndex(0);
  question_->addItem(QStringLiteral("空"));
  start_->setText(QString::fromUtf8(logic_.ButtonText()));
  start_->setAccessibleName(start_->text());
}

tagClassTestInputs CClassTestDlg::ReadInputs() const {
  tagClassTestInputs inputs;
  inputs.yesNo = yesNoGroup_->checkedId();
  inputs.single = singleGroup_->checkedId();
  for (std::size_t i = 0; i < checks_.size(); ++i) inputs.checks[i] = checks_[i]->isChecked();
  inputs.fillIn = fillIn_->text().toStdString();
  return inputs;
}

void CClassTestDlg::OnStartAnswer() {
  const bool wasRunning = logic_.Running();
  const QVariant kind = type_->currentData();
  logic_.PressStartEnd(kind.isValid() ? kind.toInt() : -1, ReadInputs());
  const bool running = logic_.Running();
  start_->setText(QString::fromUtf8(logic_.ButtonText()));
  start_->setAccessibleName(start_->text());
  type_->setEnabled(!running);
  question_->setEnabled(!running);
  if (wasRunning && !running) FillQuestionList();
}

void CClassTestDlg::FillQuestionList() {
  const auto items = logic_.QuestionListItems();
  if (!items) return;
  {
    // One selection change for the refill, not one per item.
    const QSignalBlocker block(question_);
    question_->clear();
    for (const std::string& item : *items) question_->addItem(QString::fromStdString(item));
  }
  question_->setCurrentIndex(0);
  OnQuestionChosen();
}

void CClassTestDlg::OnQuestionChosen() {
  ShowRows(logic_.AnswerRows(question_->currentText().toStdString()));
}

void CClassTestDlg::ShowRows(const std::vector<tagClassTestRow>& rows) {
  rows_ = rows;
  grid_->setRowCount(0);
  grid_->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const tagClassTestRow& row = rows_[static_cast<std::size_t>(r)];
    for (int c = 0; c < 8; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(row.columns[static_cast<std::size_t>(c)]));
      if (c == 0) {
        item->setData(Qt::UserRole, QString::fromStdString(row.boardId));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
      if (c == 1 && row.stateImage >= 0) item->setIcon(stateIcons_[static_cast<std::size_t>(row.stateImage)]);
      grid_->setItem(r, c, item);
    }
  }
}

void CClassTestDlg::UpdateBoardStates() {
  logic_.UpdateBoardStates(rows_);
  ShowRows(std::vector<tagClassTestRow>(rows_));
}

void CClassTestDlg::StartTimer() { timer_->start(); }

void CClassTestDlg::StopTimer() { timer_->stop(); }

void CClassTestDlg::closeEvent(QCloseEvent* event) {
  // Closing only hides: the running card, the counter and the prefix survive.
  event->ignore();
  hide();
}
