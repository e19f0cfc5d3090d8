#pragma once
// The bundled sample cemetery as the core tests open it: the sample.cmf of
// the build's program folder.
#include <string>

#include "support/test_paths.h"

namespace core_test {
inline const std::string kSampleCmf = PLOTWARD_SHARE_DIR + "/sample.cmf";
inline constexpr int kSampleGraves = 63;  // grave rows of sample/tables/grv.txt
}  // namespace core_test
