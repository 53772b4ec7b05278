// The test question dialog over the running server's components, without a
// hub: its cards take the same road as a meeting client's, so a meeting client
// on the work link sees them, and the boards' answers come back into its grid. The widget itself offscreen.
#include "dialogs/classtestdlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <future>
#include <thread>

#include "app/tests/boardscreen.h"
#include "app/tests/serverloopback.h"
#include "common/msgcodec.h"
#include "common/qztmmsg.h"
#include "dialogs/classtesthost.h"
#include "dialogs/messagebox.h"
#include "dialogs/tests/qtestapp.h"
#include "net/qzboardinfo.h"
#include "tools/boardsim.h"
#include "tools/manualexecutor.h"
#include "tools/worksim.h"

namespace {

using qztest::PollUntil;
using boardscreen::kWait;

class ClassTestOverLoopback : public ServerLoopback {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Launch(true)); }
};

TEST_F(ClassTestOverLoopback, OperatorsCardReachesTheMeetingClientAndTheAnswersComeBack) {
  CBoardSimulator b1, b2;
  const std::uint16_t boardPort = m_server.wfServer.GetListenPort();
  ASSERT_TRUE(b1.Connect("127.0.0.1", boardPort));
  ASSERT_TRUE(b2.Connect("127.0.0.1", boardPort));
  // One after the other: the registry, and so the grid, lists boards in the
  // order they first came.
  ASSERT_TRUE(b1.Identify("B1", 3));
  ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard("B1") != nullptr; }));
  ASSERT_TRUE(b2.Identify("B2", 3));
  ASSERT_TRUE(PollUntil([&] { return m_server.meetings.FindOnlineBoard("B2") != nullptr; }));

  CWorkClientSim client;
  ASSERT_TRUE(client.Connect("127.0.0.1", m_server.workServer.GetListenPort()));
  ASSERT_FALSE(client.InitClient(3).empty());
  ASSERT_TRUE(client.WaitForType(kJWInitClientReply, 1, kWait));
  ASSERT_FALSE(client.InitMeeting("M1", "lesson", 1,
                                  {tagUserBoardInfo("M1", "u1", "B1"), tagUserBoardInfo("M1", "u2", "B2")})
                   .empty());
  ASSERT_TRUE(client.WaitForType(kJWInitMeetingReply, 1, kWait));

  CHubClassTestHost host(m_server.meetings, m_server.cards, m_server.recgFlow);
  CRecordingMessageBox box;
  CClassTestLogic logic(host, box, m_loop);
  OnUi([&] {
    logic.InitWithPrefix("OP0001");
    logic.PressStartEnd(1, {});
  });
  ASSERT_TRUE(logic.Running());

  // The meeting client sees the started card with the server's own ids.
  ASSERT_TRUE(client.WaitForType(kQZTMPaper, 1, kWait));
  const auto card = std::static_pointer_cast<CQZTMPaperMsg>(client.MessagesOfType(kQZTMPaper)[0]);
  EXPECT_EQ(card->m_nStatus, 1);
  ASSERT_EQ(card->m_vecBlobs.size(), 1u);
  EXPECT_EQ(card->m_vecBlobs[0].m_nType, kQZTMRadio);
  EXPECT_FALSE(card->m_strQuestionId.empty());
  const auto radio = GenQZTMMsg(card->m_vecBlobs[0].m_nType, card->m_vecBlobs[0].m_vecData.data(),
                                card->m_vecBlobs[0].m_vecData.size());
  ASSERT_NE(radio, nullptr);
  const std::string questionId = radio->m_strQuestionId;

  // B1 answers C and submits; the one-record list reaches the client.
  ASSERT_TRUE(PollUntil([&] { return b1.Received().size() >= 2; }));
  ASSERT_TRUE(b1.SendKey(3, 0));
  ASSERT_TRUE(b1.SendKey(7, 0));
  ASSERT_TRUE(client.WaitForType(kQZTMUserAnswerInfosBroad, 1, kWait));

  // The operator ends with C as the right answer: the client gets the full
  // list and the card in state 3.
  tagClassTestInputs inputs;
  inputs.single = 2;
  OnUi([&] { logic.PressStartEnd(1, inputs); });
  EXPECT_FALSE(logic.Running());
  EXPECT_TRUE(box.shown.empty());
  ASSERT_TRUE(client.WaitForType(kQZTMPaper, 2, kWait));
  const auto ended = std::static_pointer_cast<CQZTMPaperMsg>(client.MessagesOfType(kQZTMPaper)[1]);
  EXPECT_EQ(ended->m_nStatus, 3);
  EXPECT_EQ(ended->m_strQuestionId, card->m_strQuestionId);

  // The question list and the grid read the meeting's record of it.
  const auto items = OnUi([&] { return logic.QuestionListItems(); });
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1], "1::" + card->m_strQuestionId);
  const auto rows = OnUi([&] { return logic.AnswerRows((*items)[1]); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].boardId, "B1");
  EXPECT_EQ(rows[0].columns[1], "在线");
  EXPECT_EQ(rows[0].columns[2], "M1");
  EXPECT_EQ(rows[0].columns[3], "u1");
  EXPECT_EQ(rows[0].columns[4], questionId);
  EXPECT_EQ(rows[0].columns[5], "C");
  EXPECT_EQ(rows[0].columns[7], "T");
  EXPECT_EQ(rows[1].boardId, "B2");
  EXPECT_EQ(rows[1].columns[5], "");
  EXPECT_NE(rows[1].columns[7], "T");
}

// A hub as scripted as the dialog needs, for the widget alone.
class FixedHost final : public IClassTestHost {
 public:
  bool HasCurrentMeeting() override { return true; }
  std::optional<tagClassTestCard> CurrentCard() override { return tagClassTestCard{"K1", {{"q1", 1}}}; }
  std::optional<tagClassTestCard> FindCard(const std::string& id) override {
    if (id != "K1") return std::nullopt;
    return tagClassTestCard{"K1", {{"q1", 1}, {"q2", 2}}};
  }
  std::vector<std::string> MainQuestionIds() override { return {"K1"}; }
  std::vector<tagClassTestBoard> Boards() override {
    return {{"B-0001", kBoardOnline, false}, {"B-0002", kBoardOnline, true}, {"B-0003", kBoardOffline, false}};
  }
  std::optional<tagClassTestAnswer> FindAnswer(const std::string& boardId, const std::string& questionId) override {
    if (boardId == "B-0003") return std::nullopt;
    return tagClassTestAnswer{"M1", "student-" + boardId.substr(2), questionId, questionId == "q1" ? "B" : "A;C", 17,
                              questionId == "q1" ? 0 : 1};
  }
  std::optional<tagClassTestAnswer> CurrentAnswer(const std::string&) override { return std::nullopt; }
  void SendCard(CQZTMPaperMsg& card) override { actions.push_back(card.m_nAction); }
  std::string RecgLanguage() override { return {}; }
  std::string RecgParam() override { return {}; }
  std::vector<int> actions;
};

TEST(ClassTestDlg, StartAndEndSwitchTheControlsAndFillTheGrid) {
  qtestapp::App();
  FixedHost host;
  CRecordingMessageBox box;
  CManualExecutor ui;  // the test's thread is the UI thread
  CClassTestDlg dlg(host, box, ui);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("互动测试"));
  EXPECT_EQ(dlg.TypeCombo()->count(), 5);
  EXPECT_EQ(dlg.QuestionCombo()->currentText(), QStringLiteral("空"));
  EXPECT_EQ(dlg.StartButton()->text(), QStringLiteral("开始答题"));

  dlg.TypeCombo()->setCurrentIndex(1);  // "单选题"
  dlg.StartButton()->click();
  EXPECT_EQ(dlg.StartButton()->text(), QStringLiteral("结束答题"));
  EXPECT_FALSE(dlg.TypeCombo()->isEnabled());
  EXPECT_FALSE(dlg.QuestionCombo()->isEnabled());

  dlg.SingleButton(1)->setChecked(true);
  dlg.StartButton()->click();
  EXPECT_EQ(host.actions, (std::vector<int>{0, 2}));
  EXPECT_EQ(dlg.StartButton()->text(), QStringLiteral("开始答题"));
  EXPECT_TRUE(dlg.TypeCombo()->isEnabled());
  ASSERT_EQ(dlg.QuestionCombo()->count(), 2);
  EXPECT_EQ(dlg.Grid()->rowCount(), 0);  // "空" stays selected

  dlg.QuestionCombo()->setCurrentIndex(1);
  ASSERT_EQ(dlg.Grid()->rowCount(), 6);
  EXPECT_EQ(dlg.Grid()->item(0, 0)->data(Qt::UserRole).toString(), QStringLiteral("B-0001"));
  EXPECT_EQ(dlg.Grid()->item(2, 1)->text(), QStringLiteral("在线(L)"));
  EXPECT_EQ(dlg.Grid()->item(1, 5)->text(), QStringLiteral("A;C"));
  EXPECT_EQ(dlg.Grid()->item(5, 5)->text(), QString());

  dlg.FillInEdit()->setText(QStringLiteral("光合作用"));
  dlg.show();
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(qtestapp::ScreenshotPath("classtestdlg.png").string())));
  dlg.close();  // only hides
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.QuestionCombo()->count(), 2);

  dlg.QuestionCombo()->setCurrentIndex(0);
  EXPECT_EQ(dlg.Grid()->rowCount(), 0);
}

}  // namespace
