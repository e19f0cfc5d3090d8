// The scripted prompt handler, its answer-file syntax and the file filters
// given to Qt's file dialogs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/prompts.h"
#include "platform/scripted_prompts.h"

using namespace platform;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

const std::string kHeader = "# PlotWard prompt transcript: Kind|caption|text|detail|answer\n";

}  // namespace

// Queues six answers of six kinds, then checks that each call gets its answer in queue order and
// that each prompt is recorded with the value it was offered.
TEST(ScriptedPrompts, AnswersExpectedPromptsInOrderAndRecordsThem) {
  ScriptedPromptsScope s;
  // ExpectMessage and ExpectInput match on a part of the prompt's text: "MAP FONT INVALID" sits
  // inside the longer first line of the box.
  s->ExpectMessage("MAP FONT INVALID", MsgResult::OK)
      .ExpectInput("AUTO SAVE LIMIT ---\n\nEnter no", std::string("50"))  // "\n" matches the CR breaks
      .Expect(PromptKind::OpenFile, "Cemetery", std::nullopt)
      .Expect(PromptKind::Font, "", std::string("Arial,10.5,bold"))
      .Expect(PromptKind::Color, "", std::string("&H0000FF"))
      .Expect(PromptKind::PrinterSetup, "", std::string("Landscape"));

  // The caption is empty, and the transcript records the caption as PlotWard and the help number
  // as help=7950 beside the buttons.
  EXPECT_EQ(MsgBox(CrLines({" !!! MAP FONT INVALID !!!", "", "Map Font: X Invalid."}), MsgButtons::OKHelp, "", 7950),
            MsgResult::OK);
  EXPECT_EQ(InputBox(CrLines({"     --- AUTO SAVE LIMIT ---", "", "Enter no of updates between auto saves"}), "",
                     "12", 5126),
            "50");
  // A nullopt answer is a cancel: OpenFile gives an empty result and the transcript writes the
  // answer as \c.
  EXPECT_FALSE(Prompts().OpenFile({"Open", "Cemetery files (*.cmf)|*.cmf", "/data", ""}));
  // The answer "Arial,10.5,bold" is split into name, size and flags; it names no italic, so the
  // result is not italic though the font offered was.
  std::optional<FontChoice> font = Prompts().Font({"Courier", 9, false, true});
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "Arial");
  EXPECT_DOUBLE_EQ(font->size, 10.5);
  EXPECT_TRUE(font->bold);
  EXPECT_FALSE(font->italic);
  // The answer "&H0000FF" is read as 0x0000FF, and the colour offered is kept in the record's
  // detail, in hex.
  EXPECT_EQ(Prompts().Color(0x00FF00), 0x0000FFu);
  // The printer set-up state is shared: it is reset first so the offered orientation is Portrait
  // and "Landscape" turns it into 2, and reset after so later tests start from defaults.
  PrinterSetupState() = {};
  EXPECT_TRUE(Prompts().PrinterSetup());
  EXPECT_EQ(PrinterSetupState().orientation, 2);
  PrinterSetupState() = {};
  EXPECT_TRUE(s->AllAnswered());

  const std::vector<PromptRecord>& t = s->Transcript();
  ASSERT_EQ(t.size(), 6u);
  // A CR inside a field is written as \r, so each record stays on one transcript line.
  EXPECT_EQ(FormatTranscriptLine(t[0]),
            "Message|PlotWard| !!! MAP FONT INVALID !!!\\r\\rMap Font: X Invalid.|OKHelp help=7950|OK");
  EXPECT_EQ(FormatTranscriptLine(t[1]),
            "Input|PlotWard|     --- AUTO SAVE LIMIT ---\\r\\rEnter no of updates between auto saves|12|50");
  // A bar inside a field is written as \| because a bare bar separates the fields.
  EXPECT_EQ(FormatTranscriptLine(t[2]), "OpenFile|Open|Cemetery files (*.cmf)\\|*.cmf|/data|\\c");
  EXPECT_EQ(FormatTranscriptLine(t[3]), "Font|||Courier,9,italic|Arial,10.5,bold");
  EXPECT_EQ(t[4].detail, "0x00FF00");
  EXPECT_EQ(FormatTranscriptLine(t[5]), "PrinterSetup|||Portrait|Landscape");
}

// Each case makes a message box fail in one way; the prompt throws, one failure is listed, the
// prompt is recorded as UNEXPECTED, and the queued answer is not used up.
TEST(ScriptedPrompts, UnexpectedPromptThrowsAndIsRecorded) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPrompts&)> queue;
    std::function<void()> ask;
    const char* reason;
  };
  // In the last case the empty expected text matches any box, but Yes is refused because an OK box
  // has no Yes button.
  const Case cases[] = {
      {"nothing queued", [](ScriptedPrompts&) {}, [] { MsgBox("Hello"); }, "no answer left"},
      {"other kind", [](ScriptedPrompts& s) { s.ExpectInput("Hello", std::string("x")); },
       [] { MsgBox("Hello"); }, "prompt of kind Input"},
      {"other text", [](ScriptedPrompts& s) { s.ExpectMessage("SAVE", MsgResult::Yes); },
       [] { MsgBox("LOAD FAILED", MsgButtons::YesNo); }, "expects the text \"SAVE\""},
      {"answer not on the box", [](ScriptedPrompts& s) { s.ExpectMessage("", MsgResult::Yes); },
       [] { MsgBox("Saved", MsgButtons::OK); }, "not a button of this box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPromptsScope s;
    c.queue(*s);
    size_t queued = s->Remaining();
    EXPECT_THROW(c.ask(), UnexpectedPrompt);
    EXPECT_FALSE(s->AllAnswered());
    ASSERT_EQ(s->Failures().size(), 1u);
    EXPECT_NE(s->Failures()[0].find(c.reason), std::string::npos) << s->Failures()[0];
    EXPECT_EQ(s->Remaining(), queued);  // the answer stays for the prompt it was meant for
    ASSERT_EQ(s->Transcript().size(), 1u);
    // rfind at position 0 checks that the recorded line starts with this prefix.
    EXPECT_EQ(FormatTranscriptLine(s->Transcript()[0]).rfind("UNEXPECTED|Message|PlotWard|", 0), 0u);
  }
}

// A question whose Yes (or OK) destroys something asks with the way out as
// its default button, and the script can require it: Enter keeps the file.
TEST(ScriptedPrompts, TheDefaultButtonIsRecordedAndCanBeRequired) {
  struct Case {
    const char* name;
    std::function<MsgResult()> ask;
    MsgResult defaultButton;
    const char* detail;
  };
  const Case cases[] = {
      {"yes/no", [] { return MsgBox("Replace it?", MsgButtons::YesNo); }, MsgResult::Yes, "YesNo"},
      {"ok/cancel", [] { return MsgBox("Print?", MsgButtons::OKCancel); }, MsgResult::OK, "OKCancel"},
      {"destroying, yes/no", [] { return AskBeforeDestroying("Replace it?"); }, MsgResult::No, "YesNo default=No"},
      {"destroying, help", [] { return AskBeforeDestroying("Replace it?", MsgButtons::YesNoHelp, "", 5115); },
       MsgResult::No, "YesNoHelp help=5115 default=No"},
      {"destroying, ok/cancel", [] { return AskBeforeDestroying("Delete?", MsgButtons::OKCancel); },
       MsgResult::Cancel, "OKCancel default=Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScriptedPromptsScope s;
      // The third argument is the default button the script requires the box to have.
      s->ExpectMessage("", c.defaultButton, c.defaultButton);
      EXPECT_EQ(c.ask(), c.defaultButton);
      EXPECT_TRUE(s->AllAnswered());
      ASSERT_EQ(s->Transcript().size(), 1u);
      EXPECT_EQ(s->Transcript()[0].defaultButton, c.defaultButton);
      EXPECT_EQ(s->Transcript()[0].detail, c.detail);
    }
    // A script that requires another default button fails the prompt.
    ScriptedPromptsScope s;
    // Picks the other button of the same box: No gives Yes, Cancel gives OK, Yes gives No and OK
    // gives Cancel, so the answer itself is valid and only the required default can fail.
    const MsgResult other = c.defaultButton == MsgResult::No || c.defaultButton == MsgResult::Cancel
                                ? (c.defaultButton == MsgResult::No ? MsgResult::Yes : MsgResult::OK)
                                : (c.defaultButton == MsgResult::Yes ? MsgResult::No : MsgResult::Cancel);
    s->ExpectMessage("", other, other);
    EXPECT_THROW(c.ask(), UnexpectedPrompt);
    ASSERT_EQ(s->Failures().size(), 1u);
    EXPECT_NE(s->Failures()[0].find(std::string("expects the default button ") + MsgResultName(other)),
              std::string::npos)
        << s->Failures()[0];
  }
  // Asked for No, an OK box keeps its own OK as the default.
  EXPECT_EQ(DefaultButtonOf(MsgButtons::OK, MsgResult::No), MsgResult::OK);  // a button the box lacks
}

// The failure's text goes to standard error: a bare CR there would send the
// terminal back to the start of the line and hide what came before it.
TEST(ScriptedPrompts, UnexpectedPromptTextKeepsItsLineBreaksVisible) {
  // The expected text is not in the box, so the box throws and the exception's text holds both the
  // box's text and the expected one.
  ScriptedPromptsScope s;
  s->ExpectMessage("SAVED\r\nOK", MsgResult::OK);
  try {
    MsgBox(CrLines({"   ---- SORRY!!! LOT SIZE IS DIFFERENT ----", "Old width/height: 240/80"}));
    ADD_FAILURE() << "answered";
  } catch (const UnexpectedPrompt& e) {
    const std::string what = e.what();
    // Neither a raw CR nor a raw LF may remain: the box's CR break shows as \r and the expected CR
    // LF as \r\n.
    EXPECT_EQ(what.find_first_of("\r\n"), std::string::npos) << what;
    EXPECT_NE(what.find("DIFFERENT ----\\rOld width"), std::string::npos) << what;
    EXPECT_NE(what.find("SAVED\\r\\nOK"), std::string::npos) << what;
  }
}

// Covers every character the format treats specially, bars, backslashes, CR, LF and tabs, and
// keeps an empty answer, a cancel and a typed "\c" apart.
TEST(AnswerFile, FormatAndParseRoundTripKeepsEveryCharacter) {
  const std::vector<ExpectedPrompt> prompts = {
      {PromptKind::Message, "a|b\\c", std::string("Yes")},
      {PromptKind::Input, "one\r\ntwo\rthree\n\tfour", std::string("/tmp/x|y\\z")},
      {PromptKind::SaveFile, "", std::nullopt},
      {PromptKind::Input, "", std::string("")},     // an empty answer is not a cancel
      {PromptKind::Input, "", std::string("\\c")},  // nor is a typed backslash and c
      {PromptKind::Font, "", std::string("Times New Roman,12,bold,italic")},
  };
  std::string text = FormatAnswers(prompts);
  EXPECT_EQ(ParseAnswers(text), prompts) << text;
}

// A hand-written file may use CR LF or LF, blank lines and # comments, and a kind name in lower
// case; \c as the whole answer is a cancel.
TEST(AnswerFile, ReadsHandWrittenFiles) {
  std::vector<ExpectedPrompt> p =
      ParseAnswers("# a comment\r\n\r\nmessage|DATABASE SAVED\\n|yes\r\nInput||\\c\nColor||0x00FF00");
  ASSERT_EQ(p.size(), 3u);
  // The \n escape becomes a real line feed in the expected text.
  EXPECT_EQ(p[0], (ExpectedPrompt{PromptKind::Message, "DATABASE SAVED\n", std::string("yes")}));
  EXPECT_EQ(p[1], (ExpectedPrompt{PromptKind::Input, "", std::nullopt}));
  EXPECT_EQ(p[2], (ExpectedPrompt{PromptKind::Color, "", std::string("0x00FF00")}));
}

TEST(AnswerFile, BadLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"Message|x", "found 2 field(s)"},
      {"Message|a|b|OK", "found 4 field(s)"},
      {"Bogus|x|OK", "unknown prompt kind"},
      {"Message|x|Maybe", "no message box button"},
      {"Font||Arial", "no font"},
      {"Font||Arial,big", "no font"},
      {"Color||0x1000000", "no colour"},
      {"PrinterSetup||Sideways", "no printer set-up answer"},
      {"Input|x|a\\qb", "unknown escape"},
      {"Input|x|ab\\", "ends the line"},
      {"Input|a\\c|b", "must be the whole answer"},
  };
  // The last case puts \c in the text field: the cancel escape is accepted only as a whole answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      ParseAnswers(std::string("# first\nMessage||OK\n") + c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const AnswerFileError& e) {
      EXPECT_EQ(e.line, 3);
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  // A missing answer file is reported through the error string, not thrown, and Expect refuses an
  // answer no message box has with the same AnswerFileError while queuing nothing.
  ScriptedPrompts s;
  std::string error;
  EXPECT_FALSE(s.LoadAnswerFile("/nonexistent/answers", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_THROW(s.Expect(PromptKind::Message, "", std::string("Perhaps")), AnswerFileError);
  EXPECT_EQ(s.Remaining(), 0u);
}

// The answer file is named by PLOTWARD_PROMPTS; without the variable, installing from the
// environment returns false.
TEST(ScriptedPrompts, ProgramRunTakesAnswersFromTheFileAndWritesTheTranscriptAsItGoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string answers = dir.path().toStdString() + "/run.answers";
  // Three answers, of which the third is never asked for, so it must end up listed as UNUSED.
  WriteText(answers, "Message|SAVED|OK\nInput|lot ID|A5\nInput|never asked|x\n");
  ASSERT_EQ(::setenv("PLOTWARD_PROMPTS", answers.c_str(), 1), 0);
  // Keeps the handler the tests use and clears it, so the one made from the file answers below;
  // handing it back ends the file run and writes the unused answer.
  std::unique_ptr<PromptHandler> previous = SetPromptHandler(nullptr);
  ASSERT_TRUE(InstallPromptsFromEnvironment());
  ::unsetenv("PLOTWARD_PROMPTS");
  EXPECT_FALSE(InstallPromptsFromEnvironment());

  // "SAVED" matches a part of "Data Base SAVED".
  EXPECT_EQ(MsgBox("Data Base SAVED"), MsgResult::OK);
  // Each prompt is on disk before the program goes on.
  EXPECT_EQ(ReadText(answers + ".transcript"), kHeader + "Message|PlotWard|Data Base SAVED|OK|OK\n");
  EXPECT_EQ(InputBox("Enter lot ID ", "", "A1"), "A5");

  SetPromptHandler(std::move(previous));  // the run ends; the answer never asked for is listed
  EXPECT_EQ(ReadText(answers + ".transcript"), kHeader +
                                                   "Message|PlotWard|Data Base SAVED|OK|OK\n"
                                                   "Input|PlotWard|Enter lot ID |A1|A5\n"
                                                   "UNUSED|Input|never asked|x\n");
}

// Each pair of a filter is a description and its patterns; Qt gets the description with the
// patterns in parentheses unless it already ends with them, ; between patterns becomes a space,
// *.* becomes *, and pairs are joined by ;;.
TEST(FileFilters, BecomeQtFilters) {
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"Cemetery files (*.cmf)|*.cmf", "Cemetery files (*.cmf)"},
      {"Comma save files (*.csv)|*.csv|All files (*.*)|*.*", "Comma save files (*.csv);;All files (*)"},
      {"Pictures|*.jpg;*.bmp", "Pictures (*.jpg *.bmp)"},
      {"Bitmaps (256 colours)|*.bmp", "Bitmaps (256 colours) (*.bmp)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;
}
