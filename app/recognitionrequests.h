// What the answer cards and the test question dialog ask of recognition: a
// board's recorded strokes sent for recognition, and the language and
// parameter sent with requests. The recognition flow implements it.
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
  // Sent with recognition requests. UI thread.
  virtual const std::string& RecgLanguage() const = 0;
  virtual const std::string& RecgParam() const = 0;
};
