#pragma once
// A prompt handler that answers from a script instead of asking anyone.
// Tests queue the prompts they expect; the real executable loads them from
// the answer file named by PLOTWARD_PROMPTS. Every prompt is checked against
// the next expectation, answered and recorded; a prompt the script does not
// expect is recorded and throws UnexpectedPrompt. docs/testing.md describes
// the answer file and the transcript.
#include <cstddef>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace platform {

// A prompt the script did not expect: no answer left, another kind of prompt
// next, or a text that does not contain the expected fragment.
class UnexpectedPrompt : public std::runtime_error {
 public:
  // The exit code of a scripted run of the program that met one.
  static constexpr int kExitCode = 3;
  explicit UnexpectedPrompt(const std::string& what) : std::runtime_error(what) {}
};

// An answer-file line that cannot be read, or an answer that does not suit
// its kind of prompt.
class AnswerFileError : public std::runtime_error {
 public:
  AnswerFileError(int lineNo, const std::string& what)
      : std::runtime_error(lineNo > 0 ? "line " + std::to_string(lineNo) + ": " + what : what), line(lineNo) {}
  int line;
};

struct ExpectedPrompt {
  PromptKind kind = PromptKind::Message;
  std::string fragment;               // must occur in the caption or the text; "" matches any
  std::optional<std::string> answer;  // as written in answer files; nullopt: the user cancels
  // A message box's button that Enter must press; nullopt: any.
  std::optional<MsgResult> defaultButton{};
  bool operator==(const ExpectedPrompt&) const = default;
};

struct PromptRecord {
  PromptKind kind = PromptKind::Message;
  std::string caption;
  std::string text;
  std::string detail;                 // buttons, default answer, start folder, ... (see docs/testing.md)
  std::optional<std::string> answer;  // the answer given; nullopt for a cancel or a failure
  std::string failure;                // why the prompt was unexpected; "" when it was answered
  std::optional<MsgResult> defaultButton{};  // a message box's: the button Enter presses
};

// Answer-file and transcript syntax.
bool ParsePromptKind(const std::string& name, PromptKind& kind);  // any case
std::string EscapeField(const std::string& s);
std::vector<ExpectedPrompt> ParseAnswers(const std::string& text);  // throws AnswerFileError
std::string FormatAnswers(const std::vector<ExpectedPrompt>& prompts);
std::string FormatTranscriptLine(const PromptRecord& r);
// Checks that an answer suits its kind of prompt; throws AnswerFileError(0, ...).
void CheckAnswer(PromptKind kind, const std::optional<std::string>& answer);

class ScriptedPrompts : public PromptHandler {
 public:
  ScriptedPrompts() = default;
  ~ScriptedPrompts() override;

  // Queues the next expected prompt. A malformed answer throws AnswerFileError.
  ScriptedPrompts& Expect(PromptKind kind, const std::string& fragment, std::optional<std::string> answer);
  ScriptedPrompts& ExpectMessage(const std::string& fragment, MsgResult answer);
  // The same, and the box's default button (the one Enter presses) must be
  // defaultButton, else the prompt is unexpected.
  ScriptedPrompts& ExpectMessage(const std::string& fragment, MsgResult answer, MsgResult defaultButton);
  ScriptedPrompts& ExpectInput(const std::string& fragment, std::optional<std::string> answer);
  // Queues every prompt of an answer file; false with the reason when the
  // file cannot be read or holds a bad line (nothing is queued then).
  bool LoadAnswerFile(const std::string& path, std::string* error = nullptr);

  // Writes every prompt to the file as it happens, flushed line by line.
  bool SetTranscriptFile(const std::string& path);
  // For a run of the real program: failures also go to stderr, and the
  // process exits with UnexpectedPrompt::kExitCode however main ends.
  void SetProgramRun(bool on) { programRun_ = on; }
  // A failure that is not a prompt (an unreadable answer file).
  void RecordError(const std::string& why);

  const std::vector<PromptRecord>& Transcript() const { return transcript_; }
  std::vector<std::string> Failures() const;
  std::size_t Remaining() const { return queue_.size(); }
  // Every expected prompt came and nothing failed.
  bool AllAnswered() const { return queue_.empty() && Failures().empty(); }

  MsgResult Message(const MessageRequest& r) override;
  std::optional<std::string> Input(const std::string& prompt, const std::string& caption,
                                   const std::string& defaultText) override;
  std::optional<std::string> OpenFile(const FileRequest& r) override;
  std::optional<std::string> SaveFile(const FileRequest& r) override;
  std::optional<std::string> Folder(const std::string& title, const std::string& start) override;
  std::optional<FontChoice> Font(const FontChoice& current) override;
  std::optional<unsigned> Color(unsigned current) override;
  bool PrinterSetup() override;

 private:
  const ExpectedPrompt& Check(PromptRecord& rec);
  [[noreturn]] void Fail(PromptRecord& rec, const std::string& why);
  void Answered(PromptRecord& rec, std::optional<std::string> answer);
  std::optional<std::string> AnswerText(PromptRecord rec);
  void Write(const std::string& line);

  std::deque<ExpectedPrompt> queue_;
  std::vector<PromptRecord> transcript_;
  std::vector<std::string> errors_;
  std::ofstream file_;
  bool programRun_ = false;
};

// Installs a ScriptedPrompts for the life of the scope (tests).
class ScriptedPromptsScope {
 public:
  ScriptedPromptsScope();
  ~ScriptedPromptsScope();
  ScriptedPromptsScope(const ScriptedPromptsScope&) = delete;
  ScriptedPromptsScope& operator=(const ScriptedPromptsScope&) = delete;
  ScriptedPrompts& operator*() { return *prompts_; }
  ScriptedPrompts* operator->() { return prompts_; }

 private:
  ScriptedPrompts* prompts_;
  std::unique_ptr<PromptHandler> previous_;
};

// When PLOTWARD_PROMPTS names an answer file: installs a ScriptedPrompts
// loaded from it, writing its transcript to "<answer file>.transcript", and
// returns true. An unreadable answer file is recorded there as an error and
// leaves no answers, so the run fails at its first prompt.
bool InstallPromptsFromEnvironment();

}  // namespace platform
