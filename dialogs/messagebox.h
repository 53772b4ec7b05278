// Modal message boxes of the operator dialogs. Dialogs report input errors
// through this seam so that tests can read what the operator would have seen.
#pragma once

#include <string>
#include <vector>

class QWidget;

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows the text (UTF-8) and returns when the operator closed the box.
  // UI thread only.
  virtual void Show(const std::string& text) = 0;
};

// The toolkit's modal box, titled with the application's name. Does not own
// the parent, which must outlive it.
class CQtMessageBox final : public IMessageBox {
 public:
  explicit CQtMessageBox(QWidget* parent) : parent_(parent) {}
  void Show(const std::string& text) override;

 private:
  QWidget* parent_;
};

// For tests: keeps every text instead of showing it.
class CRecordingMessageBox final : public IMessageBox {
 public:
  void Show(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};
