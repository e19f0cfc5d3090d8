// Folders and files the tests read, found at run time. Their absolute paths
// come from one generated source in the build folder, so no compile command
// holds a checkout's path and two checkouts share one compiler cache.
#pragma once

#include <string>

namespace testsupport {
const std::string& TestDataDir();  // tests/data of the source tree
const std::string& ShareDir();     // the build's program folder
const std::string& SampleDir();    // sample/ of the source tree
const std::string& ProgramExe();   // the built program
}  // namespace testsupport

#define PLOTWARD_TEST_DATA (::testsupport::TestDataDir())
// The benchmarks bring their own program folder.
#ifndef PLOTWARD_SHARE_DIR
#define PLOTWARD_SHARE_DIR (::testsupport::ShareDir())
#endif
#define PLOTWARD_SAMPLE_DIR (::testsupport::SampleDir())
#define PLOTWARD_EXE (::testsupport::ProgramExe())
