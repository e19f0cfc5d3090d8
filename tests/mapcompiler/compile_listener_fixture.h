#pragma once
// A compile listener that keeps what a compile tells it, for the builder and
// placement tests.
#include <string>
#include <vector>

#include "mapcompiler/listener.h"

namespace mapcompiler_test {

class RecordingListener : public mapcompiler::CompileListener {
 public:
  void Progress(const std::string& text) override { progress.push_back(text); }
  void ListingLine(const std::string& line, bool error) override {
    if (error) errors.push_back(line);
  }
  bool AskConfigLoop(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }

  std::vector<std::string> progress, errors, questions;
  bool answer = true;  // the loop question's answer
};

// An error line as the listing shows it.
inline std::string ErrorLine(const std::string& message) { return "--ERROR--- " + message + " --ERROR--"; }

}  // namespace mapcompiler_test
