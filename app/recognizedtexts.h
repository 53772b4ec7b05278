// Where a recognised text goes by its task, beside the board that wrote it:
// the components that take it implement these, and the recognition flow is
// handed them. Texts are GBK, one line.
#pragma once

#include <memory>
#include <string>

struct tagQZBoardInfo;

// The Wi-Fi naming dialogue's recognised name ("TASK="). The mode keys.
class IRecognizedWifiNames {
 public:
  virtual ~IRecognizedWifiNames() = default;
  // Nothing for a null board or a key without a member. UI thread only.
  virtual void ShowRecognizedWifiName(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                                      int number, const std::string& text) = 0;
};

// A recognised fill-in answer for the question of that id ("TM="). The answer
// cards.
class IRecognizedAnswers {
 public:
  virtual ~IRecognizedAnswers() = default;
  // UI thread only.
  virtual void ApplyRecognizedAnswer(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                                     const std::string& questionId, const std::string& text) = 0;
};
