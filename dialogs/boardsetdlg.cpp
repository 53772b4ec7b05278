#include "dialogs/boardsetdlg.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "common/helpers.h"
#include "device/devicelib.h"
#include "dialogs/boardcanvas.h"
#include "dialogs/boardsetcommands.h"
#include "dialogs/messagebox.h"
#include "dialogs/netsettingsreply.h"
#include "dialogs/wificfgdlg.h"

namespace {
// The face the dialogs were laid out for, else the CJK face the set-up script installs.
QFont CjkFont() {
  QFont font;
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSizeF(10.0);
  return font;
}

QPushButton* Button(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setAccessibleName(caption);
  return button;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  CBoardSetCommands::TextToBytes(text, bytes);  // our own texts: always even
  return bytes;
}
}  // namespace

CBoardSetDlg::CBoardSetDlg(CDeviceLib& device, IUiExecutor& ui, IMessageBox* box, QWidget* parent)
    : QDialog(parent),
      m_device(device),
      m_ownBox(box == nullptr ? std::make_unique<CQtMessageBox>(this) : nullptr),
      m_box(box == nullptr ? *m_ownBox : *box),
      m_uiTasks(ui) {
  m_uiTasks.AssertCurrent();
  setWindowTitle(QStringLiteral("板子配置"));
  setAccessibleName(QStringLiteral("板子配置"));
  setFont(CjkFont());

  // The whole screen; the drawing area from (30, 80) to (width - 60, height - 80).
  const QRect screen = QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->geometry()
                                                                   : QRect(0, 0, 1024, 768);
  setGeometry(0, 0, screen.width(), screen.height());

  // Buttons above, the three read-outs below them: fits above the drawing area
  // on small screens too.
  auto* bar = new QWidget(this);
  bar->setGeometry(30, 8, screen.width() - 90, 68);
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(4);
  m_connect = Button(QStringLiteral("连接"), bar);
  m_clear = Button(QStringLiteral("清除"), bar);
  m_config = Button(QStringLiteral("配置"), bar);
  grid->addWidget(m_connect, 0, 0);
  grid->addWidget(m_clear, 0, 1);
  grid->addWidget(m_config, 0, 3);
  int column = 0;
  auto field = [&](const QString& caption) {
    auto* label = new QLabel(caption, bar);
    auto* edit = new QLineEdit(bar);
    edit->setReadOnly(true);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    auto* pair = new QHBoxLayout();
    pair->addWidget(label);
    pair->addWidget(edit, 1);
    grid->addLayout(pair, 1, column++);
    return edit;
  };
  m_state = field(QStringLiteral("连接状态:"));
  m_hardKey = field(QStringLiteral("硬按键:"));
  m_softKey = field(QStringLiteral("软按键:"));
  grid->setColumnStretch(4, 1);

  m_canvas = new CBoardCanvas(this);
  m_canvas->setGeometry(QRect(QPoint(30, 80), QPoint(screen.width() - 60 - 1, screen.height() - 80 - 1)));
  m_canvas->Clear();

  // The device's start sequence.
  m_device.ResetLib();
  m_device.RegisterPenCallBack(&CBoardSetDlg::PenCallBack, this);
  m_device.RegisterDeviceCallBack(&CBoardSetDlg::DeviceCallBack, this);
  m_device.RegisterCmdCallBack(&CBoardSetDlg::CmdCallBack, this);
  m_device.RegisterHardKeyCallBack(&CBoardSetDlg::HardKeyCallBack, this);
  m_device.RegisterSoftKeyCallBack(&CBoardSetDlg::SoftKeyCallBack, this);
  m_deviceValue = m_device.GetDeviceValue();
  m_penMode = m_device.GetPenMode();

  m_wifiDlg = new CWifiCfgDlg(this, m_box, m_uiTasks.Executor(), this);
  m_wifiDlg->setWindowFlag(Qt::Window);
  m_wifiDlg->setFont(CjkFont());
  m_wifiDlg->hide();

  UpdateConnectState(m_device.GetConnectState() >= 1);
  connect(m_connect, &QPushButton::clicked, this, &CBoardSetDlg::OnBnClickedConnect);
  connect(m_clear, &QPushButton::clicked, this, &CBoardSetDlg::OnBnClickedClear);
  connect(m_config, &QPushButton::clicked, this, &CBoardSetDlg::OnBnClickedConfig);
}

CBoardSetDlg::~CBoardSetDlg() {
  m_uiTasks.AssertCurrent();
  Unregister();
  m_sequencer.Cancel();
  if (m_cursorSet) {
    QApplication::restoreOverrideCursor();
  }
}

void CBoardSetDlg::Unregister() {
  m_device.RegisterPenCallBack(nullptr, nullptr);
  m_device.RegisterDeviceCallBack(nullptr, nullptr);
  m_device.RegisterCmdCallBack(nullptr, nullptr);
  m_device.RegisterHardKeyCallBack(nullptr, nullptr);
  m_device.RegisterSoftKeyCallBack(nullptr, nullptr);
}

void CBoardSetDlg::SetPacing(std::chrono::milliseconds wifiPause, std::chrono::milliseconds serialPause) {
  m_uiTasks.AssertCurrent();
  m_wifiPause = wifiPause;
  m_serialPause = serialPause;
}

void CBoardSetDlg::OnBnClickedConnect() {
  m_uiTasks.AssertCurrent();
  if (m_pacedRunning) {
    // Opening asks the board for its identity, closing cuts the sequence off.
    m_box.Show(kBusyText);
    return;
  }
  if (m_device.GetConnectState() >= 1) {
    m_device.CloseDevice();
  } else if (m_device.OpenDevice(4) == 1) {
    QZDeviceInfo info;
    m_device.GetDeviceInfo(&info);
    SetOutputAreaFromCanvas();
    SetPenModeOn();
  }
  ClearCanvas();
  UpdateConnectState(m_device.GetConnectState() >= 1);
}

void CBoardSetDlg::OnBnClickedClear() {
  m_uiTasks.AssertCurrent();
  ClearCanvas();
}

void CBoardSetDlg::OnBnClickedConfig() {
  m_uiTasks.AssertCurrent();
  if (m_wifiDlg->isVisible()) {
    m_wifiDlg->hide();
    return;
  }
  m_wifiDlg->show();
  m_wifiDlg->raise();
  m_wifiDlg->Refresh();
}

void CBoardSetDlg::UpdateConnectState(bool connected) {
  m_state->setText(QString::fromUtf8(connected ? kOpenText : kClosedText));
  m_connect->setText(connected ? QStringLiteral("断开") : QStringLiteral("连接"));
  m_connect->setAccessibleName(m_connect->text());
  m_config->setEnabled(connected);
}

void CBoardSetDlg::SetPenModeOn() {
  m_device.SetFlags(m_device.GetFlags() & ~1);
  m_penMode = m_device.SetPenMode(1, 0);
}

void CBoardSetDlg::SetOutputAreaFromCanvas() {
  const QPoint topLeft = m_canvas->mapToGlobal(QPoint(0, 0));
  m_device.SetOutputArea(topLeft.x(), topLeft.y(), topLeft.x() + m_canvas->width(),
                         topLeft.y() + m_canvas->height());
}

void CBoardSetDlg::ClearCanvas() { m_canvas->Clear(); }

void CBoardSetDlg::SendBoardCommand(const std::string& text) {
  m_uiTasks.AssertCurrent();
  std::vector<std::uint8_t> bytes;
  if (!CBoardSetCommands::TextToBytes(text, bytes)) {
    m_box.Show(CBoardSetCommands::kOddLengthText);
    return;
  }
  if (!bytes.empty()) {
    SendWhenFree([this, bytes] { m_device.SetCommand(bytes.data(), static_cast<int>(bytes.size())); });
  }
}

void CBoardSetDlg::SendWhenFree(std::function<void()> send) {
  if (m_pacedRunning) {
    m_waitingSends.push_back(std::move(send));
    return;
  }
  send();
}

void CBoardSetDlg::ReadBoardNetConfig(int n) {
  m_uiTasks.AssertCurrent();
  const std::string text = CBoardSetCommands::QueryText(n);
  if (!text.empty()) {
    SendBoardCommand(text);
  }
}

void CBoardSetDlg::ReadCommand(int n) {
  m_uiTasks.AssertCurrent();
  SendWhenFree([this, n] { m_device.ReadCommand(n); });
}

std::vector<CCmdSequencer::Step> CBoardSetDlg::Steps(const std::vector<CBoardSetCommands::PacedText>& plan) {
  std::vector<CCmdSequencer::Step> steps;
  for (const auto& paced : plan) {
    auto send = [this, bytes = Bytes(paced.text)] { m_device.SetCommand(bytes.data(), static_cast<int>(bytes.size())); };
    steps.push_back({send, paced.pauseAfter});
  }
  return steps;
}

void CBoardSetDlg::SetBoardSerial(const std::u16string& serial) {
  m_uiTasks.AssertCurrent();
  auto steps = Steps(CBoardSetCommands::SerialPlan(serial, m_serialPause));
  steps.push_back({[this] { m_device.ReadCommand(2); }, std::chrono::milliseconds(0)});
  RunPaced(std::move(steps));
}

void CBoardSetDlg::SetBoardWifi(const std::u16string& ssid, const std::u16string& password,
                                const std::array<int, 4>& octets, int port) {
  m_uiTasks.AssertCurrent();
  RunPaced(Steps(CBoardSetCommands::WifiPlan(ssid, password, octets, port, m_wifiPause)));
}

void CBoardSetDlg::RunPaced(std::vector<CCmdSequencer::Step> steps) {
  if (m_pacedRunning) {
    m_box.Show(kBusyText);  // the child's send buttons are off meanwhile
    return;
  }
  const bool started = m_sequencer.Run(std::move(steps), [this] {
    m_uiTasks.Post([this] {
      if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
      }
      m_wifiDlg->SetBusy(false);
      m_pacedRunning = false;
      std::vector<std::function<void()>> waiting;
      waiting.swap(m_waitingSends);
      for (const auto& send : waiting) {
        send();  // in the order they were asked for
      }
    });
  });
  if (!started) {
    m_box.Show(kBusyText);
    return;
  }
  m_pacedRunning = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_cursorSet = true;
  m_wifiDlg->SetBusy(true);
}

int CBoardSetDlg::PenCallBack(const QZPenRecord* record, void* user) {
  if (user != nullptr && record != nullptr) {
    auto* self = static_cast<CBoardSetDlg*>(user);
    const QZPenRecord copy = *record;
    self->m_uiTasks.Post([self, copy] { self->OnPenEvent(copy); });
  }
  return 0;
}

int CBoardSetDlg::DeviceCallBack(const QZDeviceEvent* event, void* user) {
  if (user != nullptr && event != nullptr) {
    auto* self = static_cast<CBoardSetDlg*>(user);
    const int code = event->code;
    self->m_uiTasks.Post([self, code] { self->OnDeviceEvent(code); });
  }
  return 0;
}

int CBoardSetDlg::CmdCallBack(const QZCmdReply* reply, void* user) {
  if (user != nullptr && reply != nullptr) {
    auto* self = static_cast<CBoardSetDlg*>(user);
    auto copy = std::make_shared<QZCmdReply>(*reply);
    self->m_uiTasks.Post([self, copy] { self->OnCmdReply(*copy); });
  }
  return 0;
}

int CBoardSetDlg::HardKeyCallBack(int key, void* user) {
  if (user != nullptr) {
    auto* self = static_cast<CBoardSetDlg*>(user);
    self->m_uiTasks.Post([self, key] { self->OnHardKey(key); });
  }
  return 0;
}

int CBoardSetDlg::SoftKeyCallBack(int key, void* user) {
  if (user != nullptr) {
    auto* self = static_cast<CBoardSetDlg*>(user);
    self->m_uiTasks.Post([self, key] { self->OnSoftKey(key); });
  }
  return 0;
}

void CBoardSetDlg::OnPenEvent(const QZPenRecord& record) {
  m_uiTasks.AssertCurrent();
  const CBoardStroke::Area area{0, 0, m_canvas->width(), m_canvas->height()};
  for (const auto& curve : m_stroke.OnPen(record, m_penMode, area)) {
    m_canvas->DrawCurve(curve, m_penColour, m_penWidth);
  }
}

void CBoardSetDlg::OnDeviceEvent(int code) {
  m_uiTasks.AssertCurrent();
  if (code == kQZDevConnectChanged) {
    const bool connected = m_device.GetConnectState() >= 1;
    UpdateConnectState(connected);
    if (connected) {
      QZDeviceInfo info;
      m_device.GetDeviceInfo(&info);
      SetOutputAreaFromCanvas();
    }
  } else if (code == kQZDevInfoReady) {
    QZDeviceInfo info;
    m_device.GetDeviceInfo(&info);
    m_wifiDlg->SetSerialText(QString::fromStdString(AnsiToUtf8(info.szSerial)));
  }
}

void CBoardSetDlg::OnCmdReply(const QZCmdReply& reply) {
  m_uiTasks.AssertCurrent();
  const auto fields = CNetSettingsReply::Parse(reply.code, reply.body, reply.length, QZCmdReply::kBodyMax);
  if (!fields || !m_wifiDlg->isVisible()) {
    return;
  }
  m_wifiDlg->SetWifiFields(QString::fromStdString(fields->ssid), QString::fromStdString(fields->password),
                           QString::fromStdString(fields->ipText), fields->port);
}

void CBoardSetDlg::OnHardKey(int key) {
  m_uiTasks.AssertCurrent();
  if (key >= 0) {
    m_hardKey->setText(QString::number(key));
  }
}

void CBoardSetDlg::OnSoftKey(int key) {
  m_uiTasks.AssertCurrent();
  if (key >= 0) {
    m_softKey->setText(QString::number(key));
  }
}
