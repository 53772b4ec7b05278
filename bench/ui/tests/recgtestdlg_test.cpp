// The bench dialog offscreen, over the recorded page of the core's tests.
#include "bench/ui/recgtestdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "bench/benchfiles.h"
#include "bench/ui/benchcanvas.h"
#include "bench/ui/libbenchdevice.h"
#include "bench/ui/recgresultdlg.h"
#include "dialogs/messagebox.h"
#include "device/devicelib.h"
#include "dialogs/tests/qtestapp.h"
#include "tools/pollwait.h"
#include "tools/pty/ptyboardsim.h"

namespace {

const std::string kFixtures = std::string(QZ_SOURCE_DIR) + "/bench/tests/fixtures/";

template <class W>
W* Named(QWidget& dlg, const QString& name) {
  for (W* w : dlg.findChildren<W*>()) {
    if (w->accessibleName() == name) return w;
  }
  return nullptr;
}

// Processes events until the condition holds or a generous deadline passes.
template <class Pred>
bool WaitFor(Pred pred) {
  return qztest::PollUntil(pred, std::chrono::seconds(60), [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
}

// A board in pen mode 1 that, once opened, writes from its own thread.
class FakeDevice final : public IBenchDevice {
 public:
  bool Open(int, int) override {
    m_open = true;
    return true;
  }
  void Close() override { m_open = false; }
  bool IsConnected() const override { return m_open; }
  int PenMode() const override { return 1; }
  void SetPenSink(PenSink sink) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
  }
  void Write(const std::vector<tagBenchPenEvent>& events) {
    std::thread([this, events] {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const auto& e : events) {
        if (m_sink) m_sink(e);
      }
    }).join();
  }

 private:
  bool m_open = false;
  std::mutex m_mutex;
  PenSink m_sink;
};

class RecgTestDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtestapp::App();
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("bench_ui_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
    m_dlg = std::make_unique<CRecgTestDlg>(m_device, m_box, qtestapp::Ui(), 640, 480);
    m_dlg->SetTraceSink([this](std::string_view t) { m_trace.emplace_back(t); });
  }
  void TearDown() override {
    m_dlg.reset();
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = m_dlg->Grid().item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  std::filesystem::path m_dir;
  FakeDevice m_device;
  CRecordingMessageBox m_box;
  std::vector<std::string> m_trace;
  std::unique_ptr<CRecgTestDlg> m_dlg;
};

TEST_F(RecgTestDlgTest, ARecordedPageIsDrawnAndSavedBackUnchanged) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  EXPECT_EQ(m_dlg->Bench().Data().StrokeCount(), 6);
  // Stroke 1 runs from (200, 100) to (210, 160): its middle is inked.
  EXPECT_LT(qGray(m_dlg->Canvas().Composite().pixel(205, 130)), 128);
  EXPECT_GT(qGray(m_dlg->Canvas().Composite().pixel(250, 60)), 200);

  Named<QCheckBox>(*m_dlg, QStringLiteral("原轨迹"))->setChecked(false);
  ASSERT_TRUE(m_dlg->SaveData(Path("saved.in")));
  EXPECT_EQ(qz::bench::ReadFileToString(Path("saved.in")), qz::bench::ReadFileToString(kFixtures + "strike.in"));
}

// A save that cannot replace the file keeps what stood there and tells the
// operator which file it was.
TEST_F(RecgTestDlgTest, AFailedSaveNamesTheFile) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  const std::string target = Path("busy.in");
  std::filesystem::create_directories(std::filesystem::path(target) / "inside");
  EXPECT_FALSE(m_dlg->SaveData(target));
  ASSERT_EQ(m_box.shown.size(), 1u);
  EXPECT_EQ(m_box.shown[0].rfind("保存失败:" + target + " (", 0), 0u) << m_box.shown[0];
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(target) / "inside"));
  EXPECT_TRUE(m_dlg->SaveData(Path("page.in")));
  EXPECT_EQ(m_box.shown.size(), 1u);
}

// While a call runs the operator sees it, and the controls that would overlap
// it are off until its answer was handled; a page read meanwhile keeps its rows.
TEST_F(RecgTestDlgTest, ARunningCallShowsAndHoldsTheControlsThatWouldOverlapIt) {
  const std::string request = Path("page.in");
  std::filesystem::copy_file(kFixtures + "strike.in", request);
  m_dlg->ReadRawData(request);
  auto* status = Named<QLabel>(*m_dlg, QStringLiteral("状态"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString());
  struct Control {
    const char* caption;
    bool heldWhileRunning;
  } const controls[] = {
      {"读取原始数据", true}, {"识别数据", true}, {"预处理", true}, {"读取识别结果", true}, {"初始化", true},
      {"后处理", true},       {"保存数据", false}, {"绘制", false}, {"播放", false},       {"输出数据", false},
  };
  // No service is set up: the call fails, but its answer is handled only when
  // the dialog's events run.
  ASSERT_TRUE(m_dlg->Recognize(request));
  EXPECT_EQ(status->text(), QStringLiteral("正在识别…"));
  for (const Control& c : controls) {
    auto* button = Named<QPushButton>(*m_dlg, QString::fromUtf8(c.caption));
    ASSERT_NE(button, nullptr) << c.caption;
    EXPECT_EQ(button->isEnabled(), !c.heldWhileRunning) << c.caption;
  }
  EXPECT_FALSE(m_dlg->Recognize(request));
  EXPECT_FALSE(m_dlg->Postprocess());
  m_dlg->show();
  const auto picture = qtestapp::ScreenshotPath("bench_dialog_running.png");
  EXPECT_TRUE(m_dlg->grab().save(QString::fromStdString(picture.string())));

  m_dlg->ReadResult(kFixtures + "strike.out");
  ASSERT_EQ(m_dlg->Grid().rowCount(), 2);
  ASSERT_TRUE(WaitFor([&] { return !m_dlg->Recognizing(); }));
  ASSERT_EQ(m_box.shown.size(), 1u);
  EXPECT_EQ(m_box.shown[0].rfind("识别失败:", 0), 0u);
  EXPECT_EQ(m_dlg->Grid().rowCount(), 2);
  EXPECT_EQ(status->text(), QString());
  for (const Control& c : controls) {
    EXPECT_TRUE(Named<QPushButton>(*m_dlg, QString::fromUtf8(c.caption))->isEnabled()) << c.caption;
  }
}

TEST_F(RecgTestDlgTest, AResultFileFillsTheGrid) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  m_dlg->ReadResult(kFixtures + "strike.out");
  ASSERT_EQ(m_dlg->Grid().rowCount(), 2);
  const QString rows[2][4] = {
      {QStringLiteral("Text[0]"), QString(), QStringLiteral("[95,95,415,170]"), QStringLiteral("abc，中")},
      {QStringLiteral("Raw Content[1]"), QStringLiteral("line"), QStringLiteral("[178,126,332,136]"), QString()},
  };
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(r, c + 1), rows[r][c]) << r << "," << c;
  }
  EXPECT_EQ(m_dlg->Grid().item(0, 1)->checkState(), Qt::Unchecked);
  Named<QCheckBox>(*m_dlg, QStringLiteral("全选"))->setChecked(true);
  EXPECT_EQ(m_dlg->Grid().item(1, 1)->checkState(), Qt::Checked);
}

TEST_F(RecgTestDlgTest, PreprocessingStrikesThroughAndAFailedPostprocessKeepsTheMark) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  m_dlg->ReadResult(kFixtures + "strike.out");
  m_dlg->Preprocess();
  m_dlg->Preprocess();  // twice: the rows are rebuilt before the copies they show go
  EXPECT_EQ(m_dlg->OutputData(), QStringLiteral("a中\r\n"));
  ASSERT_NE(m_dlg->ResultDialog(), nullptr);
  EXPECT_EQ(m_dlg->ResultDialog()->Text(), QStringLiteral("a中\n"));  // the edit keeps one line end
  ASSERT_EQ(m_dlg->Grid().rowCount(), 2);  // the text, then the "Mark" block
  EXPECT_EQ(Cell(1, 2), QStringLiteral("Mark"));

  // No recognition service is set up: the call fails and says so.
  ASSERT_TRUE(m_dlg->Postprocess());
  ASSERT_TRUE(WaitFor([&] { return !m_dlg->Recognizing(); }));
  ASSERT_EQ(m_box.shown.size(), 1u);
  EXPECT_EQ(m_box.shown[0].rfind("识别失败:", 0), 0u);
  ASSERT_EQ(m_dlg->Bench().Data().m_vecBlocks.size(), 1u);
  EXPECT_EQ(m_dlg->Bench().Data().m_vecBlocks[0]->m_vecElements.size(), 1u);
  ASSERT_EQ(m_dlg->Grid().rowCount(), 2);
  EXPECT_EQ(Cell(1, 4), QString());

  // A failed recognition writes no result file.
  const std::string request = Path("page.in");
  std::filesystem::copy_file(kFixtures + "strike.in", request);
  ASSERT_TRUE(m_dlg->Recognize(request));
  ASSERT_TRUE(WaitFor([&] { return !m_dlg->Recognizing(); }));
  EXPECT_EQ(m_box.shown.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Path("page.out")));
}

TEST_F(RecgTestDlgTest, PlayingStopsWhenTheDataGoes) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  m_dlg->ReadResult(kFixtures + "strike.out");
  m_dlg->SelectAll(true);
  m_dlg->Play();
  EXPECT_TRUE(m_dlg->Playing());
  QApplication::processEvents();  // the first frame is drawn
  m_dlg->Init();
  EXPECT_FALSE(m_dlg->Playing());
  EXPECT_EQ(m_dlg->Grid().rowCount(), 0);
  QApplication::processEvents();
  m_dlg->Play();  // nothing checked any more
  EXPECT_FALSE(m_dlg->Playing());
}

TEST_F(RecgTestDlgTest, PenEventsFromTheBoardBecomeStrokes) {
  m_dlg->Connect();
  EXPECT_EQ(Named<QPushButton>(*m_dlg, QStringLiteral("断开"))->text(), QStringLiteral("断开"));
  m_device.Write({{1, 10, 10, 0}, {2, 40, 12, 10}, {2, 80, 14, 20}, {3, 120, 16, 30}, {1, 50, 50, 40}, {3, 50, 50, 40}});
  ASSERT_TRUE(WaitFor([&] { return m_dlg->Bench().Data().StrokeCount() == 2; }));
  const auto& strokes = m_dlg->Bench().Data().m_vecStrokes;
  EXPECT_EQ(strokes[0]->m_vecPoints.size(), 4u);
  EXPECT_EQ(strokes[1]->m_vecPoints.size(), 2u);  // down and up at once: two points
  EXPECT_EQ(strokes[1]->m_nIndex, 1);
  EXPECT_LT(qGray(m_dlg->Canvas().Composite().pixel(60, 13)), 128);

  // The test button analyses the last stroke; an index outside the strokes does nothing.
  auto* index = Named<QLineEdit>(*m_dlg, QStringLiteral("测试"));
  index->setText(QStringLiteral("7"));
  m_dlg->TestStroke();
  EXPECT_TRUE(m_trace.empty());
  index->clear();
  m_dlg->TestStroke();
  ASSERT_FALSE(m_trace.empty());
  EXPECT_EQ(m_trace[0], "Nodes==>");
  m_dlg->Connect();
  EXPECT_FALSE(m_device.IsConnected());
}

// The simulated board behind a pseudo-terminal, through the device library.
TEST(RecgTestDlgDevice, PenFramesOfTheAttachedBoardAreDrawnAsStrokes) {
  qtestapp::App();
  CPtyBoardSimulator sim;
  ASSERT_TRUE(sim.Start());
  sim.SetRanges(6400, 4800, 8192);
  CDeviceLib lib;
  lib.SetDevicePath(sim.Path());
  CRecordingMessageBox box;
  {
    CLibBenchDevice device(lib);
    CRecgTestDlg dlg(device, box, qtestapp::Ui(), 640, 480);
    dlg.SetTraceSink({});
    dlg.Connect();
    ASSERT_TRUE(device.IsConnected());
    EXPECT_EQ(device.PenMode(), 1);
    // The board's identity carries its ranges; pens are mapped once it arrived.
    ASSERT_TRUE(WaitFor([&] {
      QZDeviceInfo info;
      lib.GetDeviceInfo(&info);
      return info.szSerial[0] != 0;
    }));
    ASSERT_TRUE(sim.PenDown(1000, 1000));
    ASSERT_TRUE(sim.PenMove(2000, 1200));
    ASSERT_TRUE(sim.PenMove(3000, 1400));
    ASSERT_TRUE(sim.PenUp(3000, 1400));
    ASSERT_TRUE(WaitFor([&] { return dlg.Bench().Data().StrokeCount() == 1; }));
    const auto& points = dlg.Bench().Data().m_vecStrokes[0]->m_vecPoints;
    ASSERT_GE(points.size(), 3u);
    for (const auto& p : points) {
      EXPECT_GE(p->m_x, 0);
      EXPECT_LT(p->m_x, 640);
      EXPECT_GE(p->m_y, 0);
      EXPECT_LT(p->m_y, 480);
    }
    EXPECT_NE(points.front()->m_x, points.back()->m_x);
  }
  EXPECT_EQ(lib.GetConnectState(), 0);  // closed with the bench
}

TEST_F(RecgTestDlgTest, Screenshot) {
  m_dlg->ReadRawData(kFixtures + "strike.in");
  m_dlg->ReadResult(kFixtures + "strike.out");
  m_dlg->Preprocess();
  m_dlg->SelectAll(true);
  m_dlg->Draw();
  m_dlg->show();
  QApplication::processEvents();
  const auto path = qtestapp::ScreenshotPath("bench_dialog.png");
  EXPECT_TRUE(m_dlg->grab().save(QString::fromStdString(path.string())));
}

}  // namespace
