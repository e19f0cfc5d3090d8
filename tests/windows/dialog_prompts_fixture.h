#pragma once
// Prompt handlers for the window tests that need the program's real
// dialogs where a user would meet them.
#include <memory>
#include <optional>
#include <string>

#include "platform/prompts.h"
#include "platform/window_system.h"

namespace window_test {

// The input box and the folder asked through the program's real dialogs;
// every other question goes to the test's script.
class DialogInput : public platform::PromptHandler {
 public:
  explicit DialogInput(platform::PromptHandler& rest) : rest_(rest) {}
  platform::MsgResult Message(const platform::MessageRequest& r) override { return rest_.Message(r); }
  std::optional<std::string> Input(const std::string& prompt, const std::string& caption,
                                   const std::string& defaultText) override {
    return dialogs_->Input(prompt, caption, defaultText);
  }
  std::optional<std::string> OpenFile(const platform::FileRequest& r) override { return rest_.OpenFile(r); }
  std::optional<std::string> SaveFile(const platform::FileRequest& r) override { return rest_.SaveFile(r); }
  std::optional<std::string> Folder(const std::string& t, const std::string& s) override {
    return dialogs_->Folder(t, s);
  }
  std::optional<platform::FontChoice> Font(const platform::FontChoice& c) override { return rest_.Font(c); }
  std::optional<unsigned> Color(unsigned c) override { return rest_.Color(c); }
  bool PrinterSetup() override { return rest_.PrinterSetup(); }

 private:
  platform::PromptHandler& rest_;
  std::unique_ptr<platform::PromptHandler> dialogs_ = platform::MakeDialogPrompts();
};

// Every message box, input box and dialog the program's real one, as a
// user meets it, for the scope; the script the test had before comes back
// at its end.
class RealDialogsScope {
 public:
  RealDialogsScope() : previous_(platform::SetPromptHandler(platform::MakeDialogPrompts())) {}
  ~RealDialogsScope() { platform::SetPromptHandler(std::move(previous_)); }
  RealDialogsScope(const RealDialogsScope&) = delete;
  RealDialogsScope& operator=(const RealDialogsScope&) = delete;

 private:
  std::unique_ptr<platform::PromptHandler> previous_;
};

}  // namespace window_test
