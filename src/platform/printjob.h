#pragma once
// A print job: the pages one print command sends to the printer or writes to
// a PDF file. The caller draws on Page(), a surface of the printable page in
// twips from its top-left corner (one pen pixel is 15 twips), marks page
// breaks with NewPage() and finishes with End() or Abort().
//
// The rules every back end keeps, whatever its device does by itself:
// - The document begins at the first drawing (Line, Circle, Print,
//   PaintPicture), not at a scale, a clear, a pen or a font: a job that draws
//   nothing writes and sends nothing. The page and its orientation are those
//   of the printer when the job was started.
// - NewPage() only marks a break before the next drawing, so a break right
//   before End() adds no blank page.
// - Abort() leaves nothing: no pages sent, no file.
// - A PDF job asks for its file name at the first drawing (unless the caller
//   gave one); cancelling that question cancels the job (Cancelled()), and
//   nothing more is drawn.
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "platform/surface.h"

class QPainter;
class QPagedPaintDevice;

namespace platform {

enum class PrintOutcome { Ok, Empty, Failed };

struct PrintEnd {
  PrintOutcome outcome = PrintOutcome::Empty;
  std::string reason;  // Failed: why, as the system gave it
};

// What a print job writes to. Begin opens the document at the first drawing;
// the job calls NewPage, End and Abort only after a successful Begin.
class PrintDevice {
 public:
  enum class Opened { Ok, Cancelled, Failed };
  virtual ~PrintDevice() = default;
  virtual Opened Begin(std::string& reason) = 0;
  virtual bool NewPage(std::string& reason) = 0;
  virtual bool End(std::string& reason) = 0;
  virtual void Abort() = 0;
  // The printer's name or the file's path ("" while a file is not chosen).
  virtual std::string Target() const = 0;
  // Settles the target ahead of Begin (a file device asks for its file);
  // false when the user cancelled. The default has nothing to ask.
  virtual bool ChooseTarget() { return true; }
  // The surface the pages are drawn on. beforeDrawing runs ahead of every
  // drawing and answers whether to draw it. The default paints through
  // Painter() onto the device that Begin opened.
  virtual std::unique_ptr<Surface> MakePage(int widthPx, int heightPx, double twipsPerPixelX,
                                            double twipsPerPixelY, std::function<bool()> beforeDrawing);
  // The painter on the open document (painted devices only).
  virtual QPainter* Painter() { return nullptr; }
};

// A device painted through QPainter: the system's printers and PDF files.
// Subclasses open the paged device, close it and throw it away.
class PaintedPrintDevice : public PrintDevice {
 public:
  ~PaintedPrintDevice() override;
  Opened Begin(std::string& reason) override;
  bool NewPage(std::string& reason) override;
  bool End(std::string& reason) override;
  void Abort() override;
  QPainter* Painter() override;

 protected:
  // nullptr with a reason when it cannot; nullptr with an empty reason when
  // the user cancelled (the file question).
  virtual QPagedPaintDevice* Open(std::string& reason) = 0;
  // After the painter has ended: delivers the document.
  virtual bool Close(std::string& reason) = 0;
  // After the painter has ended: leaves nothing of the document.
  virtual void Discard() = 0;

 private:
  std::unique_ptr<QPainter> painter_;
  QPagedPaintDevice* device_ = nullptr;
};

class PrintJob {
 public:
  // The page in twips and its orientation, fixed for the job.
  PrintJob(std::unique_ptr<PrintDevice> device, const PrinterPage& page);
  ~PrintJob();  // a job neither ended nor aborted is aborted
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  Surface& Page() { return *page_; }
  const PrinterPage& PageSize() const { return size_; }
  void NewPage();
  // Asks the device's question (a PDF file's name) now, before the first
  // drawing, so that no page waits on it; false, and the job cancelled,
  // when the user cancelled. Asks nothing once the job has begun.
  bool ChooseTarget();
  // Ok when pages were delivered, Empty when nothing was drawn (or the job
  // was cancelled), Failed with the reason when the device refused.
  PrintEnd End();
  void Abort();
  // The user cancelled the file question, or the job was aborted.
  bool Cancelled() const { return cancelled_; }
  bool Ended() const { return ended_; }
  int PagesStarted() const { return pages_; }
  std::string Target() const { return device_->Target(); }

 private:
  bool BeforeDrawing();

  std::unique_ptr<PrintDevice> device_;
  PrinterPage size_;
  std::unique_ptr<Surface> page_;
  bool begun_ = false, breakPending_ = false, cancelled_ = false, failed_ = false, ended_ = false;
  std::string failure_;
  int pages_ = 0;
};

// Paints what a recording canvas drew onto a page, dx, dy twips right of and
// below the canvas's own place: each drawing with the pen, fill and font it
// was made with, positions and sizes through twips (so a canvas in any scale
// lands at its size in twips). Clears, scales and visibility are not
// drawings and are left out.
void Replay(const RecordingSurface& canvas, Surface& page, double dx = 0, double dy = 0);

// --- PDF ------------------------------------------------------------------
// The name the device stands under: PrinterAccess::DeviceName of the PDF back end.
inline constexpr const char* kPdfDeviceName = "PDF file";

// The Letter page with quarter-inch margins: 8 x 10.5 inches printable, the
// sides swapped in landscape (orientation 2).
PrinterPage PdfPage(int orientation);
// The default file name of a job: the title with every character but
// letters, digits, blank, "-", "_" and "." made "_", and ".pdf".
std::string PdfFileName(const std::string& title);
// Asks where to write the PDF ("Save print as PDF"), in the folder of the last
// answer, else the home folder; the answer made absolute, ".pdf" added when
// missing. nullopt when cancelled.
std::optional<std::string> AskPdfPath(const std::string& title);
// A job that writes a PDF (1440 dots to the inch) to pdfPath, or to the file
// asked for at the first drawing when pdfPath is empty. The file is written
// aside and appears whole at a good end; an abort or a failure leaves none.
std::unique_ptr<PrintJob> StartPdfJob(const std::string& title, const std::string& pdfPath, int orientation);
// True when PLOTWARD_PRINT_TO is "pdf": every job goes to a PDF file.
bool PrintToPdfRequested();

// --- Recording (tests) ------------------------------------------------------
struct PrintLog {
  std::vector<std::string> events;  // "start <title>", "begin", "end", "abort"
  // The drawings of each page sent, in order (no clears, scales or visibility).
  std::vector<std::vector<RecordingSurface::Call>> pages;
  std::string failEnd;  // when set, End fails with this reason
};

// A printer for tests: answers its page and records every job.
class RecordingPrinter : public PrinterAccess {
 public:
  explicit RecordingPrinter(PrinterPage page = PrinterPage{11520, 15120, 1});
  std::shared_ptr<PrintLog> Log() const { return log_; }
  std::optional<PrinterPage> Page() override;
  bool SetOrientation(int orientation) override;
  std::unique_ptr<PrintJob> StartJob(const std::string& title, const std::string& pdfPath = "") override;
  std::string DeviceName() override { return "Recording printer"; }

 private:
  PrinterPage page_;
  std::shared_ptr<PrintLog> log_;
};

}  // namespace platform
