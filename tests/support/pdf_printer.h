#pragma once
// A printer for window tests that writes PDF files: the page of a PDF in
// the orientation last set; `gone` makes it stop answering, as a printer
// switched off between two jobs.
#include <optional>

#include "platform/printer.h"
#include "platform/printjob.h"

namespace test_support {

class PdfPrinter : public platform::PrinterAccess {
 public:
  std::optional<platform::PrinterPage> Page() override {
    if (gone) return std::nullopt;
    return platform::PdfPage(orientation);
  }
  bool SetOrientation(int o) override {
    orientation = o;
    return true;
  }
  int orientation = 1;
  bool gone = false;
};

}  // namespace test_support
