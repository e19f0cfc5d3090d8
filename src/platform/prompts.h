#pragma once
// Every question the program asks the user goes through one PromptHandler:
// Qt dialogs in the program (platform_widgets sets them as the default), a
// scripted handler in tests (and in the real executable when
// PLOTWARD_PROMPTS names an answer file). All texts are
// code page 1252 bytes; message texts keep their CR or CR LF line breaks.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, YesNoHelp, RetryCancel, OKHelp, OKCancelHelp };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
// The answers of a message box, each with a number of its own.
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// True for the button sets that carry a Help button.
bool HasHelpButton(MsgButtons b);
// "OK", "OKCancel", ... as written in transcripts.
const char* MsgButtonsName(MsgButtons b);
// "OK", "Cancel", "Yes", ...; "" for a value outside the enum.
const char* MsgResultName(MsgResult r);
// Whether a box with these buttons can give this result.
bool ButtonsAllow(MsgButtons b, MsgResult r);

struct MessageRequest {
  std::string text;
  std::string caption;
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  int helpContext = 0;  // topic opened by the Help button
  // The button Enter presses; nullopt (or one the box lacks): its first.
  std::optional<MsgResult> defaultButton;
};

// The button Enter presses in a box of these buttons asked for that one:
// the one asked for when the box has it, else the box's first.
MsgResult DefaultButtonOf(MsgButtons b, std::optional<MsgResult> asked);

struct FileRequest {
  std::string title;
  std::string filter;      // "Cemetery files (*.cmf)|*.cmf", pairs joined by "|"
  std::string initialDir;
  std::string defaultName;
};

struct FontChoice {
  std::string name;
  double size = 0;
  bool bold = false, italic = false;
};

// The kinds of prompt, as named in answer files and transcripts.
enum class PromptKind { Message, Input, OpenFile, SaveFile, Folder, Font, Color, PrinterSetup };
const char* PromptKindName(PromptKind k);

class PromptHandler {
 public:
  virtual ~PromptHandler() = default;
  virtual MsgResult Message(const MessageRequest& r) = 0;
  // nullopt when cancelled (InputBox then gives "").
  virtual std::optional<std::string> Input(const std::string& prompt, const std::string& caption,
                                           const std::string& defaultText) = 0;
  virtual std::optional<std::string> OpenFile(const FileRequest& r) = 0;
  virtual std::optional<std::string> SaveFile(const FileRequest& r) = 0;
  virtual std::optional<std::string> Folder(const std::string& title, const std::string& start) = 0;
  virtual std::optional<FontChoice> Font(const FontChoice& current) = 0;
  virtual std::optional<unsigned> Color(unsigned current) = 0;  // 0x00BBGGRR
  virtual bool PrinterSetup() = 0;                              // false when cancelled
  // An input box with a Help button for the topic. Handlers that have no
  // help to show ask as Input does.
  virtual std::optional<std::string> InputWithHelp(const std::string& prompt, const std::string& caption,
                                                   const std::string& defaultText, int helpContext) {
    return Input(prompt, caption, defaultText);
  }
};

// A handler for runs nobody answers: every prompt but the message box is
// cancelled; a subclass says how messages are answered.
class CancellingPrompts : public PromptHandler {
 public:
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const FileRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const FileRequest&) override { return std::nullopt; }
  std::optional<std::string> Folder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<FontChoice> Font(const FontChoice&) override { return std::nullopt; }
  std::optional<unsigned> Color(unsigned) override { return std::nullopt; }
  bool PrinterSetup() override { return false; }
};

// What the printer set-up dialog chose last. The dialog opens on it and
// writes the user's choice back; the printer back end reads it.
struct PrinterSetupChoice {
  std::string printerName;  // "" for the default printer
  int orientation = 1;      // 1 portrait, 2 landscape
};
PrinterSetupChoice& PrinterSetupState();

// The caption of a message or input box that was given none, while no
// other is set.
inline constexpr const char* kAppTitle = "PlotWard";
// Where the shorthands below take the caption of a box given none: the
// source's text (the open cemetery's name), or kAppTitle while it is empty
// or no source is set.
void SetDefaultCaptionSource(std::function<std::string()> source);
std::string DefaultCaption();

PromptHandler& Prompts();
// Installs a handler; nullptr restores the default one. Returns the old one.
std::unique_ptr<PromptHandler> SetPromptHandler(std::unique_ptr<PromptHandler> h);
// What makes the default handler: the Qt dialogs once the window system is
// in use (platform::UseWindowSystem); until then a ScriptedPrompts that
// expects nothing, so a program without windows fails at its first prompt
// instead of opening a dialog nobody can answer.
void SetDefaultPromptHandler(std::function<std::unique_ptr<PromptHandler>()> make);

// Shorthands through the installed handler.
MsgResult MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 const std::string& caption = "", int helpContext = 0,
                 MsgIcon icon = MsgIcon::None);
// A question whose Yes (or OK) destroys what cannot be had back (a file
// written over or deleted, an original replaced, changes thrown away): the
// way out, No (or Cancel), is the default button, so Enter, or Space on the
// button that has the focus, keeps it. (Keys typed before a question came
// up never reach it: windowkit/typeahead.h.)
MsgResult AskBeforeDestroying(const std::string& text, MsgButtons buttons = MsgButtons::YesNo,
                              const std::string& caption = "", int helpContext = 0, MsgIcon icon = MsgIcon::None);
// A question whose OK (or Yes) changes many records at once (every lot of a
// type): Cancel (or No) is the default button, as above.
MsgResult AskBeforeChangingMany(const std::string& text, MsgButtons buttons = MsgButtons::OKCancel,
                                const std::string& caption = "", int helpContext = 0,
                                MsgIcon icon = MsgIcon::None);
// A question that warns of a likely mistake ("You might have meant to do
// an UPDATE"): Cancel (or No) is the default button, as above.
MsgResult AskAboutLikelyMistake(const std::string& text, MsgButtons buttons = MsgButtons::OKCancel,
                                const std::string& caption = "", int helpContext = 0,
                                MsgIcon icon = MsgIcon::None);
std::string InputBox(const std::string& prompt, const std::string& caption = "",
                     const std::string& defaultText = "");  // "" when cancelled
// The same with a Help button that opens the topic.
std::string InputBox(const std::string& prompt, const std::string& caption,
                     const std::string& defaultText, int helpContext);

// A "desc|pattern|desc|pattern" filter as Qt's file dialogs take it:
// "desc (pattern pattern);;desc (pattern)". Patterns split on ";".
std::string QtFileFilter(const std::string& filter);

// Joins lines with a lone CR, as message boxes of the core write them.
std::string CrLines(const std::vector<std::string>& lines);

}  // namespace platform
