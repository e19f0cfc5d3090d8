#pragma once
// The last text-file open of the file helpers, as ShowFileError reports it.
#include <string>

namespace core {

struct FileErrorState {
  std::string FileErrPath;
  std::string FileErrMode;
  int FileErrNumber = 0;
  std::string FileErrText;

  void reset() { *this = FileErrorState(); }
};

FileErrorState& LastFileError();

}  // namespace core
