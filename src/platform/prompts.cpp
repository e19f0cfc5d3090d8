/*
 * Routes every user prompt through one process-wide PromptHandler, built lazily from a replaceable
 * factory whose starting value makes a ScriptedPrompts. The shorthands build the request for that
 * handler and fill an empty caption from the caption source or kAppTitle. The destructive-question
 * shorthands also set No or Cancel as the default button. Alongside sit helpers that name and
 * check button sets and results, the shared printer set-up choice, and the conversion of
 * pipe-separated filters into Qt's filter syntax.
 */
#include "prompts.h"

#include "scripted_prompts.h"
#include "text.h"

namespace platform {

bool HasHelpButton(MsgButtons b) {
  return b == MsgButtons::YesNoHelp || b == MsgButtons::OKHelp || b == MsgButtons::OKCancelHelp;
}

const char* MsgButtonsName(MsgButtons b) {
  switch (b) {
    case MsgButtons::OK: return "OK";
    case MsgButtons::OKCancel: return "OKCancel";
    case MsgButtons::YesNo: return "YesNo";
    case MsgButtons::YesNoCancel: return "YesNoCancel";
    case MsgButtons::YesNoHelp: return "YesNoHelp";
    case MsgButtons::RetryCancel: return "RetryCancel";
    case MsgButtons::OKHelp: return "OKHelp";
    case MsgButtons::OKCancelHelp: return "OKCancelHelp";
  }
  // Reached only for a value outside the enum, since every enumerator returns inside the switch.
  return "";
}

const char* MsgResultName(MsgResult r) {
  switch (r) {
    case MsgResult::OK: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Abort: return "Abort";
    case MsgResult::Retry: return "Retry";
    case MsgResult::Ignore: return "Ignore";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
  }
  return "";
}

bool ButtonsAllow(MsgButtons b, MsgResult r) {
  switch (b) {
    case MsgButtons::OK:
    // A Help set allows the same results as its base set, because Help is no MsgResult of its own.
    case MsgButtons::OKHelp: return r == MsgResult::OK;
    case MsgButtons::OKCancel:
    case MsgButtons::OKCancelHelp: return r == MsgResult::OK || r == MsgResult::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoHelp: return r == MsgResult::Yes || r == MsgResult::No;
    case MsgButtons::YesNoCancel: return r == MsgResult::Yes || r == MsgResult::No || r == MsgResult::Cancel;
    case MsgButtons::RetryCancel: return r == MsgResult::Retry || r == MsgResult::Cancel;
  }
  return false;
}

MsgResult DefaultButtonOf(MsgButtons b, std::optional<MsgResult> asked) {
  // An asked button that the set lacks is dropped, not kept: asked No with OKCancel fails
  // ButtonsAllow and falls through to OK, the set's first button.
  if (asked && ButtonsAllow(b, *asked)) return *asked;
  switch (b) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoHelp:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    // OK, OKCancel, OKHelp and OKCancelHelp all begin with OK.
    default: return MsgResult::OK;
  }
}

const char* PromptKindName(PromptKind k) {
  switch (k) {
    case PromptKind::Message: return "Message";
    case PromptKind::Input: return "Input";
    case PromptKind::OpenFile: return "OpenFile";
    case PromptKind::SaveFile: return "SaveFile";
    case PromptKind::Folder: return "Folder";
    case PromptKind::Font: return "Font";
    case PromptKind::Color: return "Color";
    case PromptKind::PrinterSetup: return "PrinterSetup";
  }
  return "";
}

PrinterSetupChoice& PrinterSetupState() {
  // One choice for the whole process, created on first use; the dialog and the printer back end
  // share it through the returned reference.
  static PrinterSetupChoice choice;
  return choice;
}

std::string QtFileFilter(const std::string& filter) {
  if (filter.empty()) return "";
  std::vector<std::string> parts = Split(filter, '|');
  std::string out;
  // Steps over description and pattern pairs; an odd last description with no pattern part gets
  // "*".
  for (size_t i = 0; i < parts.size(); i += 2) {
    std::string patterns;
    for (const std::string& raw : Split(i + 1 < parts.size() ? parts[i + 1] : "*", ';')) {
      std::string p = Trim(raw);
      if (p.empty()) continue;
      // "*.*" meant every file; here it would skip names without a dot.
      if (p == "*.*") p = "*";
      if (!patterns.empty()) patterns += ' ';
      patterns += p;
    }
    // A pattern part of only separators or spaces leaves the list empty, so it also falls back to
    // every file.
    if (patterns.empty()) patterns = "*";
    // Descriptions usually repeat their patterns in brackets; Qt reads the
    // last bracket as the pattern list, so that one is replaced, not doubled.
    std::string desc = Trim(parts[i]);
    if (!desc.empty() && desc.back() == ')') {
      // For "Cemetery files (*.cmf)|*.cmf|All (*.*)|*.*" the result is "Cemetery files
      // (*.cmf);;All (*)". Only a bracket holding '*' or '.' is taken as a pattern list, so "Plots
      // (old)" keeps its bracket.
      size_t open = desc.rfind('(');
      if (open != std::string::npos &&
          desc.find_first_of("*.", open) != std::string::npos)
        desc = Trim(desc.substr(0, open));
    }
    // A pair with a blank description is still listed, under a generic name.
    if (desc.empty()) desc = "Files";
    if (!out.empty()) out += ";;";
    out += desc + " (" + patterns + ")";
  }
  return out;
}

namespace {

std::unique_ptr<PromptHandler>& Installed() {
  // Empty until the first Prompts call or SetPromptHandler; it owns the handler for the rest of
  // the process.
  static std::unique_ptr<PromptHandler> handler;
  return handler;
}

// Without windows nobody can be asked: a script that expects nothing makes
// every prompt fail at once, naming what it asked.
std::function<std::unique_ptr<PromptHandler>()>& MakeDefault() {
  // Only the starting factory; SetDefaultPromptHandler replaces it.
  static std::function<std::unique_ptr<PromptHandler>()> make = [] {
    return std::unique_ptr<PromptHandler>(std::make_unique<ScriptedPrompts>());
  };
  return make;
}

}  // namespace

PromptHandler& Prompts() {
  std::unique_ptr<PromptHandler>& h = Installed();
  // Built on first use, so a factory set before the first prompt decides which default is made.
  if (!h) h = MakeDefault()();
  return *h;
}

std::unique_ptr<PromptHandler> SetPromptHandler(std::unique_ptr<PromptHandler> h) {
  // The old handler is moved out before the new one goes in, so the caller gets it back alive and
  // can reinstall it.
  std::unique_ptr<PromptHandler> old = std::move(Installed());
  // nullptr builds a fresh default from the current factory, so the slot is never left empty.
  Installed() = h ? std::move(h) : MakeDefault()();
  return old;
}

void SetDefaultPromptHandler(std::function<std::unique_ptr<PromptHandler>()> make) {
  // An empty function is ignored, so the factory can always be called.
  if (make) MakeDefault() = std::move(make);
}

namespace {
std::function<std::string()>& CaptionSource() {
  static std::function<std::string()> source;
  return source;
}
}  // namespace

void SetDefaultCaptionSource(std::function<std::string()> source) { CaptionSource() = std::move(source); }

std::string DefaultCaption() {
  const std::string named = CaptionSource() ? CaptionSource()() : std::string();
  // A set source that returns an empty string falls back exactly like an unset one.
  return named.empty() ? kAppTitle : named;
}

namespace {
MessageRequest MessageOf(const std::string& text, MsgButtons buttons, const std::string& caption, int helpContext,
                         MsgIcon icon) {
  MessageRequest r;
  r.text = text;
  // The caption is filled at call time, so a later change of the caption source applies to later
  // boxes.
  r.caption = caption.empty() ? DefaultCaption() : caption;
  r.buttons = buttons;
  r.icon = icon;
  r.helpContext = helpContext;
  return r;
}
}  // namespace

MsgResult MsgBox(const std::string& text, MsgButtons buttons, const std::string& caption, int helpContext,
                 MsgIcon icon) {
  return Prompts().Message(MessageOf(text, buttons, caption, helpContext, icon));
}

MsgResult AskBeforeDestroying(const std::string& text, MsgButtons buttons, const std::string& caption,
                              int helpContext, MsgIcon icon) {
  MessageRequest r = MessageOf(text, buttons, caption, helpContext, icon);
  // YesNo, YesNoHelp and YesNoCancel get No, and every other set gets Cancel. For OK or OKHelp,
  // which lack Cancel, the request then counts as asking for its first button, OK.
  r.defaultButton = ButtonsAllow(buttons, MsgResult::No) ? MsgResult::No : MsgResult::Cancel;
  return Prompts().Message(r);
}

MsgResult AskBeforeChangingMany(const std::string& text, MsgButtons buttons, const std::string& caption,
                                int helpContext, MsgIcon icon) {
  // Same default-button rule as AskBeforeDestroying; only the declared default button set differs.
  return AskBeforeDestroying(text, buttons, caption, helpContext, icon);
}

MsgResult AskAboutLikelyMistake(const std::string& text, MsgButtons buttons, const std::string& caption,
                                int helpContext, MsgIcon icon) {
  // Same default-button rule as AskBeforeDestroying; only the declared default button set differs.
  return AskBeforeDestroying(text, buttons, caption, helpContext, icon);
}

std::string InputBox(const std::string& prompt, const std::string& caption, const std::string& defaultText) {
  // value_or makes a cancelled box and an empty answer both come back as "".
  return Prompts().Input(prompt, caption.empty() ? DefaultCaption() : caption, defaultText).value_or("");
}

std::string InputBox(const std::string& prompt, const std::string& caption, const std::string& defaultText,
                     int helpContext) {
  // Handlers that have no help fall back to Input through PromptHandler's default InputWithHelp.
  return Prompts()
      .InputWithHelp(prompt, caption.empty() ? DefaultCaption() : caption, defaultText, helpContext)
      .value_or("");
}

// Lines are joined with a lone CR, not LF or CR LF.
std::string CrLines(const std::vector<std::string>& lines) { return Join(lines, "\r"); }

}  // namespace platform
