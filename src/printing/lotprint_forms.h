#pragma once
// The run the blank form and multiple-lot commands hand their lots to:
// printing::PrintLots unless a test puts its own in.
#include <functional>
#include <string>

namespace printing {

using LotRun = std::function<void(const std::string& mode)>;
// Installs the run the two commands call (an empty one puts PrintLots back)
// and returns the previous one.
LotRun SetLotRun(LotRun run);

}  // namespace printing
