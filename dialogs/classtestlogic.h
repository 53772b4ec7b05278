// The test question dialog's decisions, without a window: it plays a local
// meeting client that starts and ends answer cards in the current meeting and
// shows each board's answers. The widget (classtestdlg.h) only reads its
// controls into tagClassTestInputs and shows what this class returns.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CQZTMPaperMsg;
class CTMBasicInfo;
class IMessageBox;

// A board of the registry, copied on the UI thread.
struct tagClassTestBoard {
  std::string boardId;
  int state = 0;  // QZBoardState
  bool locked = false;
};

// A member's answer to one question, copied on the UI thread. Texts as the hub
// keeps them (GBK).
struct tagClassTestAnswer {
  std::string meetingId;
  std::string userId;
  std::string questionId;
  std::string answer;
  int seconds = 0;
  int result = -1;
};

// One question of a card as the meeting knows it; kind -1 when the meeting
// does not know the id.
struct tagClassTestQuestion {
  std::string id;
  int kind = -1;
};

struct tagClassTestCard {
  std::string id;
  std::vector<tagClassTestQuestion> questions;  // in the card's order
};

// What the dialog needs of the hub. Every call: UI thread only; results are
// copies, so nothing shown can dangle when the sweep frees a record.
class IClassTestHost {
 public:
  virtual ~IClassTestHost() = default;
  virtual bool HasCurrentMeeting() = 0;
  // The current meeting's running card; none without a meeting or card.
  virtual std::optional<tagClassTestCard> CurrentCard() = 0;
  // A card of the current meeting by its id; none when either is missing or
  // the id names no card.
  virtual std::optional<tagClassTestCard> FindCard(const std::string& id) = 0;
  // The current meeting's main questions (its cards), in order.
  virtual std::vector<std::string> MainQuestionIds() = 0;
  virtual std::vector<tagClassTestBoard> Boards() = 0;
  // The board's member and its answer to the question; none without either.
  virtual std::optional<tagClassTestAnswer> FindAnswer(const std::string& boardId, const std::string& questionId) = 0;
  // The member's current question state, for the board-state refresh.
  virtual std::optional<tagClassTestAnswer> CurrentAnswer(const std::string& boardId) = 0;
  // Hands the card to the current meeting's question flow, as a meeting
  // client's card would arrive.
  virtual void SendCard(CQZTMPaperMsg& card) = 0;
  // The recognition settings a fill-in question carries (fifth and sixth text).
  virtual std::string RecgLanguage() = 0;
  virtual std::string RecgParam() = 0;
};

// What the operator entered in the answer controls.
struct tagClassTestInputs {
  int yesNo = 0;   // 0 "是", 1 "否", -1 none
  int single = 0;  // 0..5 for "A".."F", -1 none
  std::array<bool, 6> checks{};
  std::string fillIn;  // UTF-8, as typed
};

// One row of the answer grid: columns 1 to 8, UTF-8.
struct tagClassTestRow {
  std::string boardId;  // the row's item data: an id, never the record
  int stateImage = -1;  // -1: no image
  std::array<std::string, 8> columns;
};

class IUiExecutor;

class CClassTestLogic {
 public:
  // The question types offered, in combo order: text and kind.
  struct TypeItem {
    const char* text;
    int kind;
  };
  static const std::vector<TypeItem>& TypeItems();

  // None is owned; all outlive this object. ui is the UI thread, which the
  // methods that reach the host assert.
  CClassTestLogic(IClassTestHost& host, IMessageBox& messages, IUiExecutor& ui);

  // A fresh id prefix (the last six characters of an upper-case GUID text)
  // and the counter at 0. UI thread.
  void Init();
  void InitWithPrefix(std::string prefix);
  const std::string& IdPrefix() const { return prefix_; }
  // Prefix followed by the counter increased by one.
  std::string NextId();

  // The start/end button: idle starts a card of the kind (-1 when no type is
  // selected), running ends it with the operator's answers. UI thread.
  void PressStartEnd(int kind, const tagClassTestInputs& inputs);
  bool Running() const { return running_; }
  const char* ButtonText() const;

  // "空" and then "%d::%s" per main question; empty when there is no current
  // meeting (the combo then keeps its items). UI thread.
  std::optional<std::vector<std::string>> QuestionListItems();
  // The rows for a chosen item of the question list ("空": none). UI thread.
  std::vector<tagClassTestRow> AnswerRows(const std::string& itemText);
  // One row per board (nothing in the dialog calls it). UI thread.
  std::vector<tagClassTestRow> BoardRows();
  // The state and current-question columns of each row brought up to date;
  // rows of boards gone or in other states stay as they were. UI thread.
  void UpdateBoardStates(std::vector<tagClassTestRow>& rows);

  // The state column of a board: image and text.
  static void FillStateColumn(const tagClassTestBoard& board, tagClassTestRow& row);

 private:
  void StartQuestionTest(int kind);
  void EndQuestionTest(const tagClassTestInputs& inputs);
  void PackQuestionMsg(int action, const CTMBasicInfo* card,
                       const std::vector<std::unique_ptr<CTMBasicInfo>>& questions);
  std::optional<tagClassTestBoard> FindBoard(const std::string& boardId);

  IClassTestHost& host_;
  IMessageBox& messages_;
  IUiExecutor& ui_;
  std::string prefix_;
  int counter_ = 0;
  bool running_ = false;
};
