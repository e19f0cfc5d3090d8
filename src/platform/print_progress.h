#pragma once
// The box a print run shows while it works: "Printing page n of N" over a
// Cancel button. Every print run that can take over a second uses it.
//
// Events run only where the run calls Page(), between pages: never inside a
// drawing. The box is refreshed at the first page and then at most every
// 100 ms, so a run of many small pages is not slowed by its painting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace platform {

class PrintJob;

class PrintProgress {
 public:
  // The box is shown at the first Page() over `owner`. `nowMs`: a clock in
  // milliseconds from any fixed point; the default is a steady clock.
  explicit PrintProgress(QWidget* owner, std::function<int64_t()> nowMs = {});
  ~PrintProgress();  // closes the box
  PrintProgress(const PrintProgress&) = delete;
  PrintProgress& operator=(const PrintProgress&) = delete;

  // Before the job's first drawing: the job's file question, when it has
  // one, is asked now and the windows repaint where it stood, so the
  // question is gone before any page is made. False when it was cancelled.
  bool Begin(PrintJob& job);
  // Between pages: shows "Printing page n of N" ("Printing page n" when
  // total is 0 or less) and lets the window system run so the box paints
  // and its Cancel (or Esc) is heard. False once the user has cancelled.
  bool Page(int n, int total);
  // The same with a text of the run's own ("Printing lot 2 of 9").
  bool Step(const std::string& text);
  bool Cancelled() const { return cancelled_; }
  void Cancel() { cancelled_ = true; }

  // What the box shows now, and the box itself (nullptr before the first
  // page): for tests.
  std::string Text() const;
  QDialog* Box() const;

 private:
  void Show();

  QWidget* owner_;
  std::function<int64_t()> now_;
  QDialog* box_ = nullptr;
  QLabel* label_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool cancelled_ = false;
  bool shownOnce_ = false;
  int64_t lastShown_ = 0;
};

}  // namespace platform
