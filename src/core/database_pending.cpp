// Until the database pack and the table loaders are wired in, a chosen file
// is checked and then refused with a clear message instead of half-loading.
#include "core/database.h"
#include "core/filehelpers.h"
#include "core/state.h"
#include "platform/program.h"
#include "platform/prompts.h"

namespace core {

void LoadDataBase(const std::string& path) {
  if (OpenTextFile(path, "I", 1) != 0) {
    ShowFileError("Program will terminate");
    platform::EndProgram(1, "database cannot be opened");
  }
  CloseFile();
  platform::MsgBox(platform::CrLines({"!!!!!  ERROR LOADDATABASE !!!!!", "",
                                      "This version of Plotward cannot open database files yet.",
                                      "File: " + path}));
  platform::EndProgram(1, "database loading not available");
}

void FormInitialize(const std::string&) {}
void SaveIfChanged() {}

}  // namespace core
