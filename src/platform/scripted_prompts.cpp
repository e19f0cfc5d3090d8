/*
 * Answers the program's prompts from a queue of expectations instead of asking anyone, and logs
 * each one. Expectations come from the Expect calls or from an answer file, whose lines
 * ParseAnswers splits into Kind|fragment|answer fields with backslash escapes. Each prompt method
 * builds a PromptRecord, Check compares it with the front of the queue, and Answered pops that
 * front and writes the record to the transcript; Fail records the prompt and throws
 * UnexpectedPrompt instead. In a run of the real program, every failure also goes to stderr and
 * sets a process-wide flag, which an exit hook turns into the failure exit code.
 */
#include "scripted_prompts.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "files.h"
#include "text.h"

namespace platform {
namespace {

// EscapeField doubles a literal backslash, so an answer whose text is backslash-c is written
// escaped and never reads back as a cancel.
constexpr const char* kCancel = "\\c";  // the answer field of a cancelled prompt

// ParsePromptKind matches names only against these eight kinds.
constexpr PromptKind kKinds[] = {PromptKind::Message, PromptKind::Input,  PromptKind::OpenFile,
                                 PromptKind::SaveFile, PromptKind::Folder, PromptKind::Font,
                                 PromptKind::Color,   PromptKind::PrinterSetup};

// ParseResult accepts only these seven buttons, so CheckAnswer rejects any other Message answer.
constexpr MsgResult kResults[] = {MsgResult::OK,    MsgResult::Cancel, MsgResult::Abort, MsgResult::Retry,
                                  MsgResult::Ignore, MsgResult::Yes,    MsgResult::No};

// Set once a scripted run of the program has met a failure.
std::atomic<bool> g_runFailed{false};

// Runs at exit: a scripted run that met a failure ends with the failure's
// exit code even where the exception was caught on its way out to main.
void ExitNonZeroAfterFailure() {
  // A run that never failed keeps whatever exit status main gave it.
  if (!g_runFailed) return;
  // _Exit skips the flushing of C streams that a normal exit does, so the stderr lines are flushed
  // here first.
  std::fflush(nullptr);
  std::_Exit(UnexpectedPrompt::kExitCode);
}

// CR LF and lone CR become LF, so "\n" in a fragment matches any line break.
std::string Lf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out.push_back('\n');
      // A CR directly followed by LF counts as one break: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Line breaks written as the transcript writes them, so a message on a
// terminal stays on one line instead of a bare CR overwriting its start.
std::string OneLine(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Example: a caption "x\r\ny" is printed as the six characters x\r\ny.
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

std::optional<MsgResult> ParseResult(const std::string& s) {
  for (MsgResult r : kResults)
    if (EqualsNoCase(Trim(s), MsgResultName(r))) return r;
  return std::nullopt;
}

std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(',', start);
    // Every comma splits and empty items are kept: "a,,b" gives three items, and "" gives one
    // empty item.
    out.push_back(Trim(s.substr(start, p == std::string::npos ? std::string::npos : p - start)));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

std::optional<FontChoice> ParseFont(const std::string& s) {
  std::vector<std::string> parts = SplitComma(s);
  // At least a non-empty name and a size; "Arial, 10, Bold" gives Arial, size 10, bold, since
  // SplitComma trims each part.
  if (parts.size() < 2 || parts[0].empty()) return std::nullopt;
  FontChoice f;
  f.name = parts[0];
  const std::string& size = parts[1];
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), f.size);
  // The size must be the whole part and above zero; a trailing word other than bold or italic
  // rejects the whole answer.
  if (ec != std::errc() || end != size.data() + size.size() || !(f.size > 0)) return std::nullopt;
  for (size_t i = 2; i < parts.size(); ++i) {
    if (EqualsNoCase(parts[i], "bold")) f.bold = true;
    else if (EqualsNoCase(parts[i], "italic")) f.italic = true;
    else return std::nullopt;
  }
  return f;
}

std::string FormatFont(const FontChoice& f) {
  char size[32];
  auto [end, ec] = std::to_chars(size, size + sizeof size, f.size);
  // When to_chars fails, the size part is empty.
  std::string out = f.name + "," + std::string(size, ec == std::errc() ? end : size);
  if (f.bold) out += ",bold";
  if (f.italic) out += ",italic";
  return out;
}

// A colour answer as 0xBBGGRR: decimal, "0x" hex or "&H" hex.
std::optional<unsigned> ParseColor(const std::string& text) {
  std::string s = Trim(text);
  int base = 10;
  // A prefix counts only with something after it, so "0x" alone is read as decimal and rejected.
  if (s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0 || EqualsNoCase(s.substr(0, 2), "&H"))) {
    s = s.substr(2);
    // "&HFF&" loses both its "&H" and its trailing "&", and reads as 255.
    if (!s.empty() && s.back() == '&') s.pop_back();
    base = 16;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Anything above 0xFFFFFF, the largest six-hex-digit value, is rejected.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > 0xFFFFFF) return std::nullopt;
  return value;
}

std::string FormatColor(unsigned c) {
  char buf[16];
  // Always six uppercase hex digits, a form ParseColor reads back: 255 gives "0x0000FF".
  std::snprintf(buf, sizeof buf, "0x%06X", c);
  return buf;
}

std::string Field(const std::optional<std::string>& answer) { return answer ? EscapeField(*answer) : kCancel; }

// Splits a line on unescaped "|" and undoes the escapes of each field; a
// field that is the cancel mark alone comes back as nullopt.
std::vector<std::optional<std::string>> SplitLine(const std::string& line, int lineNo) {
  // The first pass keeps escapes raw, so that a field whose raw text is exactly the cancel mark
  // can be told apart before decoding; an empty line gives one empty field.
  std::vector<std::string> raw(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // A trailing backslash has nothing to escape.
      if (i + 1 >= line.size()) throw AnswerFileError(lineNo, "a \\ ends the line (write \\\\ for a backslash)");
      raw.back() += line.substr(i, 2);
      ++i;
    } else if (line[i] == '|') {
      raw.emplace_back();
    } else {
      raw.back() += line[i];
    }
  }
  std::vector<std::optional<std::string>> fields;
  for (const std::string& r : raw) {
    // Only a field that is the mark alone is a cancel; a mark inside other text throws below.
    if (r == kCancel) {
      fields.push_back(std::nullopt);
      continue;
    }
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) {
      if (r[i] != '\\') {
        out += r[i];
        continue;
      }
      // Safe to read: the first pass always kept a backslash together with the character after it.
      char e = r[++i];
      switch (e) {
        case '\\': out += '\\'; break;
        case '|': out += '|'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'c': throw AnswerFileError(lineNo, "\\c (cancel) must be the whole answer");
        default: throw AnswerFileError(lineNo, std::string("unknown escape \\") + e);
      }
    }
    fields.push_back(out);
  }
  return fields;
}

}  // namespace

// On false, kind is left untouched.
bool ParsePromptKind(const std::string& name, PromptKind& kind) {
  for (PromptKind k : kKinds)
    if (EqualsNoCase(Trim(name), PromptKindName(k))) {
      kind = k;
      return true;
    }
  return false;
}

// Escapes exactly the characters SplitLine decodes, so FormatAnswers' output parses back; "a|b"
// becomes "a\|b".
std::string EscapeField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '|': out += "\\|"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

void CheckAnswer(PromptKind kind, const std::optional<std::string>& answer) {
  if (!answer) return;  // every kind of prompt can be cancelled
  const std::string& a = *answer;
  switch (kind) {
    case PromptKind::Message:
      if (!ParseResult(a)) throw AnswerFileError(0, "\"" + a + "\" is no message box button (OK, Cancel, Yes, No, Retry, Abort, Ignore)");
      break;
    case PromptKind::Font:
      if (!ParseFont(a)) throw AnswerFileError(0, "\"" + a + "\" is no font (name,size[,bold][,italic])");
      break;
    case PromptKind::Color:
      if (!ParseColor(a)) throw AnswerFileError(0, "\"" + a + "\" is no colour (0xBBGGRR, &HBBGGRR or decimal)");
      break;
    case PromptKind::PrinterSetup:
      // Only these four words, trimmed and in any case; PrinterSetup acts on each of them.
      if (!EqualsNoCase(Trim(a), "OK") && !EqualsNoCase(Trim(a), "Cancel") && !EqualsNoCase(Trim(a), "Portrait") &&
          !EqualsNoCase(Trim(a), "Landscape"))
        throw AnswerFileError(0, "\"" + a + "\" is no printer set-up answer (OK, Portrait, Landscape, Cancel)");
      break;
    // Input, OpenFile, SaveFile and Folder answers are taken as they stand.
    default: break;  // any text is a path or an input
  }
}

std::vector<ExpectedPrompt> ParseAnswers(const std::string& text) {
  std::vector<ExpectedPrompt> out;
  int lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    // Skipped lines are counted too, so each error names the line as it stands in the file.
    ++lineNo;
    // A CR before the LF is dropped, so files with CR LF endings parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines with # in their first column are skipped; a # after spaces is not a
    // comment.
    if (Trim(line).empty() || line[0] == '#') continue;
    std::vector<std::optional<std::string>> f = SplitLine(line, lineNo);
    // Escaped bars do not split, so "a\|b" stays one field.
    if (f.size() != 3)
      throw AnswerFileError(lineNo, "expected Kind|text fragment|answer, found " + std::to_string(f.size()) +
                                        " field(s) (write \\| for a | inside a field)");
    ExpectedPrompt p;
    if (!f[0] || !ParsePromptKind(*f[0], p.kind)) throw AnswerFileError(lineNo, "unknown prompt kind \"" + f[0].value_or("\\c") + "\"");
    if (!f[1]) throw AnswerFileError(lineNo, "\\c (cancel) belongs in the answer field");
    p.fragment = *f[1];
    p.answer = f[2];
    try {
      CheckAnswer(p.kind, p.answer);
    } catch (const AnswerFileError& e) {
      throw AnswerFileError(lineNo, e.what());
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::string FormatAnswers(const std::vector<ExpectedPrompt>& prompts) {
  std::string out;
  for (const ExpectedPrompt& p : prompts)
    out += std::string(PromptKindName(p.kind)) + "|" + EscapeField(p.fragment) + "|" + Field(p.answer) + "\n";
  return out;
}

std::string FormatTranscriptLine(const PromptRecord& r) {
  std::string fields = std::string(PromptKindName(r.kind)) + "|" + EscapeField(r.caption) + "|" +
                       EscapeField(r.text) + "|" + EscapeField(r.detail) + "|";
  // A failed prompt is marked UNEXPECTED and has the reason in the answer's place.
  if (!r.failure.empty()) return "UNEXPECTED|" + fields + EscapeField(r.failure);
  return fields + Field(r.answer);
}

// --- ScriptedPrompts -------------------------------------------------------

ScriptedPrompts::~ScriptedPrompts() {
  // Without a transcript, expectations never used are not reported here.
  if (!file_.is_open()) return;
  for (const ExpectedPrompt& p : queue_)
    Write("UNUSED|" + std::string(PromptKindName(p.kind)) + "|" + EscapeField(p.fragment) + "|" + Field(p.answer));
}

ScriptedPrompts& ScriptedPrompts::Expect(PromptKind kind, const std::string& fragment,
                                         std::optional<std::string> answer) {
  // The check comes first, so a malformed answer throws and nothing is queued.
  CheckAnswer(kind, answer);
  queue_.push_back({kind, fragment, std::move(answer)});
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectMessage(const std::string& fragment, MsgResult answer) {
  return Expect(PromptKind::Message, fragment, std::string(MsgResultName(answer)));
}

ScriptedPrompts& ScriptedPrompts::ExpectMessage(const std::string& fragment, MsgResult answer,
                                                MsgResult defaultButton) {
  Expect(PromptKind::Message, fragment, std::string(MsgResultName(answer)));
  // back() is the entry Expect just pushed.
  queue_.back().defaultButton = defaultButton;
  return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectInput(const std::string& fragment, std::optional<std::string> answer) {
  return Expect(PromptKind::Input, fragment, std::move(answer));
}

bool ScriptedPrompts::LoadAnswerFile(const std::string& path, std::string* error) {
  // Read in binary so CR bytes reach ParseAnswers, which strips them itself.
  std::ifstream in(files::SystemPath(path), std::ios::binary);
  if (!in.is_open()) {
    if (error) *error = "cannot open the answer file " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = "cannot read the answer file " + path;
    return false;
  }
  try {
    // ParseAnswers builds the whole list before anything is appended, so a bad line leaves the
    // queue unchanged.
    for (ExpectedPrompt& p : ParseAnswers(text)) queue_.push_back(std::move(p));
  } catch (const AnswerFileError& e) {
    if (error) *error = path + ": " + e.what();
    return false;
  }
  return true;
}

bool ScriptedPrompts::SetTranscriptFile(const std::string& path) {
  file_.close();
  // clear resets the failure state left by an earlier file, so the stream can open again; trunc
  // discards any earlier transcript.
  file_.clear();
  file_.open(files::SystemPath(path), std::ios::binary | std::ios::trunc);
  if (!file_.is_open()) return false;
  Write("# PlotWard prompt transcript: Kind|caption|text|detail|answer");
  // False when even the header line could not be written.
  return file_.good();
}

void ScriptedPrompts::Write(const std::string& line) {
  if (!file_.is_open()) return;
  file_ << line << '\n';
  // Flushed line by line, so the transcript is complete up to the last prompt even when the
  // process ends through _Exit.
  file_.flush();
}

void ScriptedPrompts::RecordError(const std::string& why) {
  errors_.push_back(why);
  Write("ERROR|" + EscapeField(why));
  // In a test the error is only kept, for Failures to report.
  if (programRun_) {
    g_runFailed = true;
    std::fprintf(stderr, "PLOTWARD_PROMPTS: %s\n", OneLine(why).c_str());
  }
}

std::vector<std::string> ScriptedPrompts::Failures() const {
  // Errors that are not prompts come first, then each failed prompt in transcript order.
  std::vector<std::string> out = errors_;
  for (const PromptRecord& r : transcript_)
    if (!r.failure.empty())
      out.push_back(std::string(PromptKindName(r.kind)) + " \"" + r.caption + "\": " + r.failure);
  return out;
}

const ExpectedPrompt& ScriptedPrompts::Check(PromptRecord& rec) {
  // Fail throws, so each check that fails stops here and the front is not consumed.
  if (queue_.empty()) Fail(rec, "no answer left for this prompt");
  const ExpectedPrompt& next = queue_.front();
  if (next.kind != rec.kind)
    Fail(rec, std::string("the next answer is for a prompt of kind ") + PromptKindName(next.kind));
  if (!next.fragment.empty()) {
    std::string f = Lf(next.fragment);
    // Both sides go through Lf, so a fragment "a\nb" matches the text "a\r\nb".
    if (Lf(rec.caption).find(f) == std::string::npos && Lf(rec.text).find(f) == std::string::npos)
      Fail(rec, "the next answer expects the text \"" + next.fragment + "\"");
  }
  // Not popped yet: Message can still fail on the default button after this.
  return next;
}

void ScriptedPrompts::Fail(PromptRecord& rec, const std::string& why) {
  // The failed record keeps no answer; the expectation stays at the front of the queue.
  rec.answer.reset();
  rec.failure = why;
  transcript_.push_back(rec);
  Write(FormatTranscriptLine(rec));
  std::string what = std::string("unexpected ") + PromptKindName(rec.kind) + " prompt \"" + OneLine(rec.caption) +
                     "\": " + OneLine(rec.text) + " (" + OneLine(why) + ")";
  if (programRun_) {
    g_runFailed = true;
    std::fprintf(stderr, "PLOTWARD_PROMPTS: %s\n", what.c_str());
  }
  throw UnexpectedPrompt(what);
}

void ScriptedPrompts::Answered(PromptRecord& rec, std::optional<std::string> answer) {
  rec.answer = std::move(answer);
  // Pops once for each answered prompt; this is the only place the queue shrinks.
  queue_.pop_front();
  transcript_.push_back(rec);
  Write(FormatTranscriptLine(rec));
}

std::optional<std::string> ScriptedPrompts::AnswerText(PromptRecord rec) {
  // The answer is copied before Answered pops the front, which would leave the returned reference
  // dangling.
  std::optional<std::string> a = Check(rec).answer;
  Answered(rec, a);
  return a;
}

MsgResult ScriptedPrompts::Message(const MessageRequest& r) {
  // An empty caption is recorded as the application title; detail starts with the name of the
  // button set.
  PromptRecord rec{PromptKind::Message, r.caption.empty() ? kAppTitle : r.caption, r.text,
                   MsgButtonsName(r.buttons), std::nullopt, ""};
  if (r.helpContext > 0) rec.detail += " help=" + std::to_string(r.helpContext);
  rec.defaultButton = DefaultButtonOf(r.buttons, r.defaultButton);
  // A default other than the first button is written down; the first is
  // every other box's.
  if (*rec.defaultButton != DefaultButtonOf(r.buttons, std::nullopt))
    rec.detail += std::string(" default=") + MsgResultName(*rec.defaultButton);
  const ExpectedPrompt& e = Check(rec);
  if (e.defaultButton && *e.defaultButton != *rec.defaultButton)
    Fail(rec, std::string("the next answer expects the default button ") + MsgResultName(*e.defaultButton));
  // A cancelled answer becomes Cancel, which must then be a button of the box; any other answer
  // passed CheckAnswer when it was queued, so it parses.
  MsgResult res = e.answer ? *ParseResult(*e.answer) : MsgResult::Cancel;
  if (!ButtonsAllow(r.buttons, res))
    Fail(rec, std::string("the answer ") + MsgResultName(res) + " is not a button of this box");
  // The transcript gets the button name, even for a cancel.
  Answered(rec, std::string(MsgResultName(res)));
  return res;
}

std::optional<std::string> ScriptedPrompts::Input(const std::string& prompt, const std::string& caption,
                                                  const std::string& defaultText) {
  return AnswerText({PromptKind::Input, caption.empty() ? kAppTitle : caption, prompt, defaultText, std::nullopt, ""});
}

namespace {
std::string Where(const FileRequest& r) {
  // Either part alone is returned as it is; "/tmp" or "/tmp/" with "a.txt" both give "/tmp/a.txt".
  if (r.defaultName.empty()) return r.initialDir;
  if (r.initialDir.empty()) return r.defaultName;
  return r.initialDir + (r.initialDir.back() == '/' ? "" : "/") + r.defaultName;
}
}  // namespace

std::optional<std::string> ScriptedPrompts::OpenFile(const FileRequest& r) {
  return AnswerText({PromptKind::OpenFile, r.title, r.filter, Where(r), std::nullopt, ""});
}

std::optional<std::string> ScriptedPrompts::SaveFile(const FileRequest& r) {
  return AnswerText({PromptKind::SaveFile, r.title, r.filter, Where(r), std::nullopt, ""});
}

std::optional<std::string> ScriptedPrompts::Folder(const std::string& title, const std::string& start) {
  return AnswerText({PromptKind::Folder, title, "", start, std::nullopt, ""});
}

std::optional<FontChoice> ScriptedPrompts::Font(const FontChoice& current) {
  std::optional<std::string> a =
      AnswerText({PromptKind::Font, "", "", FormatFont(current), std::nullopt, ""});
  if (!a) return std::nullopt;
  // The answer passed CheckAnswer when queued, so this parses.
  return ParseFont(*a);
}

std::optional<unsigned> ScriptedPrompts::Color(unsigned current) {
  std::optional<std::string> a =
      AnswerText({PromptKind::Color, "", "", FormatColor(current), std::nullopt, ""});
  if (!a) return std::nullopt;
  return ParseColor(*a);
}

bool ScriptedPrompts::PrinterSetup() {
  PrinterSetupChoice& state = PrinterSetupState();
  std::optional<std::string> a = AnswerText(
      {PromptKind::PrinterSetup, "", "", state.orientation == 2 ? "Landscape" : "Portrait", std::nullopt, ""});
  // "OK" returns true with the orientation unchanged.
  if (!a || EqualsNoCase(Trim(*a), "Cancel")) return false;
  if (EqualsNoCase(Trim(*a), "Portrait")) state.orientation = 1;
  if (EqualsNoCase(Trim(*a), "Landscape")) state.orientation = 2;
  return true;
}

// --- installation ----------------------------------------------------------

ScriptedPromptsScope::ScriptedPromptsScope() : prompts_(new ScriptedPrompts) {
  // The handler is handed over in a unique_ptr; the scope keeps only a raw pointer for * and ->,
  // and the handler it replaced.
  previous_ = SetPromptHandler(std::unique_ptr<PromptHandler>(prompts_));
}

// Putting the previous handler back replaces this scope's handler.
ScriptedPromptsScope::~ScriptedPromptsScope() { SetPromptHandler(std::move(previous_)); }

bool InstallPromptsFromEnvironment() {
  const char* env = std::getenv("PLOTWARD_PROMPTS");
  // Unset or empty: nothing is installed, and prompts keep their current handler.
  if (!env || !*env) return false;
  auto prompts = std::make_unique<ScriptedPrompts>();
  // Set before any RecordError, so every error below also reaches stderr and the exit flag.
  prompts->SetProgramRun(true);
  if (std::optional<std::string> given = files::FromSystemPath(env)) {
    const std::string path = files::AbsolutePath(*given);
    // The transcript is opened before loading, so a load error below is written to it too.
    if (!prompts->SetTranscriptFile(path + ".transcript"))
      prompts->RecordError("cannot write the transcript " + path + ".transcript");
    std::string error;
    // A failed load queues nothing, so the first prompt fails.
    if (!prompts->LoadAnswerFile(path, &error)) prompts->RecordError(error);
  } else {
    // No path of the program can name that file; the run fails rather than
    // waiting at its first prompt.
    prompts->RecordError(std::string("the answer file path has characters outside code page 1252: ") + env);
  }
  // Installed even after errors, so prompts fail instead of waiting for someone.
  SetPromptHandler(std::move(prompts));
  // A failure may be caught on its way out to main; the run still fails.
  static bool hooked = false;
  // The static flag registers the hook once however often this runs; a failed atexit leaves it
  // false, so a later call tries again.
  if (!hooked) hooked = std::atexit(ExitNonZeroAfterFailure) == 0;
  return true;
}

}  // namespace platform
