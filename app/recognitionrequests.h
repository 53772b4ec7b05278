// What the answer cards ask of recognition: a board's recorded strokes sent
// for recognition. The recognition flow implements it.
#pragma once

#include <memory>
#include <string>

struct tagQZBoardInfo;

class IRecognitionRequests {
 public:
  virtual ~IRecognitionRequests() = default;
  // Writes the board's recorded strokes as a point file and asks for their
  // recognition in the language for the task; true when the request went out.
  // UI thread.
  virtual bool SubmitStrokes(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& language,
                             const std::string& task) = 0;
};
