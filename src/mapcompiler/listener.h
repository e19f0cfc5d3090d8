#pragma once
// What a compile tells its caller. The compiler has no window: the map
// editor, the database load that compiles an updated map, the sample build
// and the tests all watch a compile through this interface. Every call has a
// quiet default, so a caller overrides only what it shows. A listener that
// shows things is also where the window system is let to run (the editor
// calls platform::DoEvents in Progress and ListingLine); the compiler itself
// never yields.
#include <string>

namespace mapcompiler {

class CompileListener {
 public:
  virtual ~CompileListener() = default;

  // The editor's summary line (lblProgress): "Compiling....." when a compile
  // starts.
  virtual void Status(const std::string& text) { (void)text; }

  // The large status label (lblFerr): where the front end is in the map
  // table, which owner the builder has settled. Lines are joined by a
  // carriage return.
  virtual void Progress(const std::string& text) { (void)text; }

  // One line appended to the listing, without its line end. Error lines are
  // "--ERROR--- " message " --ERROR--" and come with error set (the editor
  // shows them red).
  virtual void ListingLine(const std::string& line, bool error) {
    (void)line;
    (void)error;
  }

  // The loop guard's question (lines joined by a carriage return); true for
  // Yes, go on. Nobody to ask means No: the compile stops as fatal.
  virtual bool AskConfigLoop(const std::string& question) {
    (void)question;
    return false;
  }

  // The compile is over: the summary "(Compile complete --- n errors found
  // --- ...)" and whether anything was listed (the editor turns the listing
  // and the summary red and beeps).
  virtual void Finished(const std::string& summary, bool errors) {
    (void)summary;
    (void)errors;
  }
};

// The listener of the compile that is running (set by CompileMap and by the
// front end's own entry points), or a quiet one when none runs.
CompileListener& Listener();

}  // namespace mapcompiler
