#include "dialogs/classtestlogic.h"

#include <algorithm>
#include <cctype>

#include "common/helpers.h"
#include "common/qztmmsg.h"
#include "common/tmbasicinfo.h"
#include "common/tminfomanager.h"
#include "common/uiexecutor.h"
#include "dialogs/messagebox.h"
#include "net/qzboardinfo.h"
#include "platform/guid.h"

namespace {

const char* const kStartText = "开始答题";
const char* const kEndText = "结束答题";
// Refusals of our own: the question flow would drop such a card anyway, so the
// operator hears why instead of seeing a card that never started.
const char* const kNoMeetingText = "当前没有会议!";
const char* const kNoTypeText = "请选择题型!";
const char* const kNoCardText = "当前没有可结束的题目!";

const std::vector<std::string>& SixLetters() {
  static const std::vector<std::string> letters{"A", "B", "C", "D", "E", "F"};
  return letters;
}

std::unique_ptr<CTMBasicInfo> MakeYesNo(const std::string& id, int answer) {
  auto info = std::make_unique<CTMYesNoInfo>(id);
  info->m_nAnswer = answer;
  return info;
}

std::unique_ptr<CTMBasicInfo> MakeRadio(const std::string& id, int answer) {
  auto info = std::make_unique<CTMRadioInfo>(id);
  info->m_vecOptions = SixLetters();
  info->m_nAnswer = answer;
  return info;
}

std::unique_ptr<CTMCheckInfo> MakeCheck(const std::string& id) {
  auto info = std::make_unique<CTMCheckInfo>(id);
  info->m_vecOptions = SixLetters();
  info->m_vecAnswers.assign(6, -1);
  return info;
}

std::unique_ptr<CTMInputInfo> MakeInput(const std::string& id, const std::string& language,
                                        const std::string& param) {
  auto info = std::make_unique<CTMInputInfo>(id);
  info->m_nBlankCount = 1;
  info->m_strText5 = language;
  info->m_strText6 = param;
  return info;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

const char* ResultText(int result) {
  if (result == 0) return "T";
  if (result == 1) return "F";
  return "";
}

void FillAnswerColumns(const tagClassTestAnswer& answer, tagClassTestRow& row) {
  row.columns[2] = AnsiToUtf8(answer.meetingId);
  row.columns[3] = AnsiToUtf8(answer.userId);
  row.columns[4] = AnsiToUtf8(answer.questionId);
  row.columns[5] = AnsiToUtf8(answer.answer);
  row.columns[6] = std::to_string(answer.seconds);
  row.columns[7] = ResultText(answer.result);
}

void ClearAnswerColumns(tagClassTestRow& row) {
  for (std::size_t i = 2; i < row.columns.size(); ++i) row.columns[i].clear();
}

tagClassTestRow BoardRow(const tagClassTestBoard& board) {
  tagClassTestRow row;
  row.boardId = board.boardId;
  row.columns[0] = AnsiToUtf8(board.boardId);
  return row;
}

}  // namespace

const std::vector<CClassTestLogic::TypeItem>& CClassTestLogic::TypeItems() {
  static const std::vector<TypeItem> items{
      {"判断题", 0}, {"单选题", 1}, {"复选题", 2}, {"填空题", 3}, {"答题卡", 8}};
  return items;
}

CClassTestLogic::CClassTestLogic(IClassTestHost& host, IMessageBox& messages, IUiExecutor& ui)
    : host_(host), messages_(messages), ui_(ui) {}

void CClassTestLogic::Init() {
  ui_.AssertCurrent();
  std::string guid = qz::platform::NewGuidText();
  std::transform(guid.begin(), guid.end(), guid.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  InitWithPrefix(guid.size() >= 6 ? guid.substr(guid.size() - 6) : std::string());
}

void CClassTestLogic::InitWithPrefix(std::string prefix) {
  ui_.AssertCurrent();
  prefix_ = std::move(prefix);
  counter_ = 0;
  running_ = false;
}

std::string CClassTestLogic::NextId() { return prefix_ + std::to_string(++counter_); }

const char* CClassTestLogic::ButtonText() const { return running_ ? kEndText : kStartText; }

void CClassTestLogic::PressStartEnd(int kind, const tagClassTestInputs& inputs) {
  ui_.AssertCurrent();
  if (!running_) {
    if (!host_.HasCurrentMeeting()) {
      messages_.Show(kNoMeetingText);
      return;
    }
    const auto& items = TypeItems();
    if (std::none_of(items.begin(), items.end(), [kind](const TypeItem& item) { return item.kind == kind; })) {
      messages_.Show(kNoTypeText);
      return;
    }
    running_ = true;
    StartQuestionTest(kind);
    return;
  }
  running_ = false;
  EndQuestionTest(inputs);
}

void CClassTestLogic::StartQuestionTest(int kind) {
  // Empty ids: the question flow gives the card and its questions ids of its own.
  const CTMPaperInfo card{std::string()};
  const std::string language = host_.RecgLanguage();
  const std::string param = host_.RecgParam();
  std::vector<std::unique_ptr<CTMBasicInfo>> questions;
  switch (kind) {
    case 0:
      questions.push_back(MakeYesNo({}, 0));
      break;
    case 1:
      questions.push_back(MakeRadio({}, -1));
      break;
    case 2:
      questions.push_back(MakeCheck({}));
      break;
    case 3:
      questions.push_back(MakeInput({}, language, param));
      break;
    case 8:
      questions.push_back(MakeRadio({}, -1));
      questions.push_back(MakeCheck({}));
      questions.push_back(MakeInput({}, language, param));
      questions.push_back(MakeYesNo({}, 0));
      break;
    default:
      return;
  }
  PackQuestionMsg(0, &card, questions);
}

void CClassTestLogic::EndQuestionTest(const tagClassTestInputs& inputs) {
  if (!host_.HasCurrentMeeting()) {
    messages_.Show(kNoMeetingText);
    return;
  }
  const std::optional<tagClassTestCard> current = host_.CurrentCard();
  if (!current) {
    messages_.Show(kNoCardText);
    return;
  }
  const CTMPaperInfo card(current->id);
  bool nothingAnswered = true;
  std::vector<std::unique_ptr<CTMBasicInfo>> questions;
  for (const tagClassTestQuestion& question : current->questions) {
    switch (question.kind) {
      case 0:
        questions.push_back(MakeYesNo(question.id, inputs.yesNo));
        nothingAnswered = false;
        break;
      case 1:
        questions.push_back(MakeRadio(question.id, inputs.single));
        nothingAnswered = false;
        break;
      case 2: {
        auto check = MakeCheck(question.id);
        for (std::size_t i = 0; i < inputs.checks.size(); ++i) {
          if (!inputs.checks[i]) continue;
          check->m_vecAnswers[i] = 1;
          nothingAnswered = false;
        }
        questions.push_back(std::move(check));
        break;
      }
      case 3: {
        auto input = MakeInput(question.id, host_.RecgLanguage(), host_.RecgParam());
        const std::string text = Trim(inputs.fillIn);
        if (!text.empty()) {
          input->m_vecAnswers.push_back(Utf8ToAnsi(text));
          nothingAnswered = false;
        }
        questions.push_back(std::move(input));
        break;
      }
      default:
        break;  // other kinds and ids the meeting does not know
    }
  }
  if (questions.empty()) {
    messages_.Show(kNoCardText);
    return;
  }
  PackQuestionMsg(nothingAnswered ? 3 : 2, &card, questions);
}

void CClassTestLogic::PackQuestionMsg(int action, const CTMBasicInfo* card,
                                      const std::vector<std::unique_ptr<CTMBasicInfo>>& questions) {
  if (questions.empty()) return;
  std::vector<std::unique_ptr<CQZTMMsg>> messages;
  for (const auto& question : questions) {
    if (question->m_nKind < 0 || question->m_nKind > 3) continue;
    std::unique_ptr<CQZTMMsg> msg = TMInfoToMsg(*question, NextId());
    if (!msg) continue;
    msg->m_nAction = 0;
    messages.push_back(std::move(msg));
  }
  if (messages.empty()) return;

  CQZTMPaperMsg paper(NextId());
  if (card) {
    paper.m_strQuestionId = card->m_strId;
    paper.m_strText1 = card->m_strText1;
    paper.m_strText2 = card->m_strText2;
    paper.m_strText3 = card->m_strText3;
    paper.m_strText4 = card->m_strText4;
    paper.m_strText5 = card->m_strText5;
    paper.m_strText6 = card->m_strText6;
    paper.m_nNumber = card->m_nNumber;
    paper.m_nStatus = card->m_nStatus;
    paper.m_nStartTime = card->m_nStartTime;
    paper.m_nUpdateTime = card->m_nUpdateTime;
    if (const auto* paperInfo = dynamic_cast<const CTMPaperInfo*>(card)) paper.m_strTitle = paperInfo->m_strTitle;
  }
  paper.m_nAction = action;
  for (const auto& msg : messages) paper.AppendQuestion(*msg);
  if (!paper.m_vecBlobs.empty()) host_.SendCard(paper);
  paper.ReleaseData();
}

std::optional<std::vector<std::string>> CClassTestLogic::QuestionListItems() {
  ui_.AssertCurrent();
  if (!host_.HasCurrentMeeting()) return std::nullopt;
  std::vector<std::string> items{"空"};
  int position = 0;
  for (const std::string& id : host_.MainQuestionIds()) {
    items.push_back(std::to_string(++position) + "::" + AnsiToUtf8(id));
  }
  return items;
}

void CClassTestLogic::FillStateColumn(const tagClassTestBoard& board, tagClassTestRow& row) {
  switch (board.state) {
    case kBoardNew:
      row.stateImage = 0;
      row.columns[1] = "未知";
      break;
    case kBoardOffline:
      row.stateImage = 1;
      row.columns[1] = "断线";
      break;
    case kBoardOnline:
      row.stateImage = 3;
      row.columns[1] = board.locked ? "在线(L)" : "在线";
      break;
    default:
      break;  // a dropped board keeps the column as it is
  }
}

std::vector<tagClassTestRow> CClassTestLogic::AnswerRows(const std::string& itemText) {
  ui_.AssertCurrent();
  const std::string text = Trim(itemText);
  const std::size_t mark = text.find("::");
  if (text.empty() || mark == std::string::npos || mark == 0) return {};
  const std::optional<tagClassTestCard> card = host_.FindCard(Utf8ToAnsi(text.substr(mark + 2)));
  if (!card) return {};

  std::vector<tagClassTestRow> rows;
  for (const tagClassTestBoard& board : host_.Boards()) {
    for (const tagClassTestQuestion& question : card->questions) {
      tagClassTestRow row = BoardRow(board);
      FillStateColumn(board, row);
      if (auto answer = host_.FindAnswer(board.boardId, question.id)) FillAnswerColumns(*answer, row);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<tagClassTestRow> CClassTestLogic::BoardRows() {
  ui_.AssertCurrent();
  std::vector<tagClassTestRow> rows;
  for (const tagClassTestBoard& board : host_.Boards()) rows.push_back(BoardRow(board));
  return rows;
}

std::optional<tagClassTestBoard> CClassTestLogic::FindBoard(const std::string& boardId) {
  for (tagClassTestBoard& board : host_.Boards()) {
    if (board.boardId == boardId) return std::move(board);
  }
  return std::nullopt;
}

void CClassTestLogic::UpdateBoardStates(std::vector<tagClassTestRow>& rows) {
  ui_.AssertCurrent();
  for (tagClassTestRow& row : rows) {
    const std::optional<tagClassTestBoard> board = FindBoard(row.boardId);
    if (!board || board->state < kBoardNew || board->state > kBoardOnline) continue;
    FillStateColumn(*board, row);
    if (auto current = host_.CurrentAnswer(row.boardId)) {
      FillAnswerColumns(*current, row);
    } else {
      ClearAnswerColumns(row);
    }
  }
}
