// The Qt dialogs that ask the user in the program: message and input boxes,
// file, folder, font and colour dialogs and the printer set-up.
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "files.h"
#include "help.h"
#include "prompts.h"
#include "text.h"
#include "window_system.h"

namespace platform {
namespace {

QWidget* DialogParent() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (QWidget* w = QApplication::activeWindow()) return w;
  // No window has the keyboard this moment (the window manager has not yet
  // given it to a window just shown): the modal window on top, else the
  // window the window system last gave it to, asked.
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  return QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
}

// Gives the keyboard back to the window a box came from once the box has
// closed, as the window system does not always do: without it, on some
// desktops no window has the keyboard after the box, and the keys typed
// next go nowhere.
class GiveBackKeyboard {
 public:
  explicit GiveBackKeyboard(QWidget* from) : from_(from) {}
  ~GiveBackKeyboard() {
    if (from_ && from_->isVisible() && QApplication::activeWindow() != from_) from_->activateWindow();
  }
  GiveBackKeyboard(const GiveBackKeyboard&) = delete;
  GiveBackKeyboard& operator=(const GiveBackKeyboard&) = delete;

 private:
  QPointer<QWidget> from_;
};

QString Caption(const std::string& caption) { return FromCp1252(caption.empty() ? kAppTitle : caption); }

std::string StartPath(const FileRequest& r) {
  if (r.defaultName.empty()) return r.initialDir;
  if (r.initialDir.empty()) return r.defaultName;
  return r.initialDir + (r.initialDir.back() == '/' ? "" : "/") + r.defaultName;
}

// A message or input box's Help button opens the topic and leaves the box
// open, so the question can still be answered after reading it.
class QtPrompts : public PromptHandler {
 public:
  MsgResult Message(const MessageRequest& r) override {
    GiveBackKeyboard back(DialogParent());
    QMessageBox box(DialogParent());
    box.setWindowTitle(Caption(r.caption));
    // Plain text always: messages quote user data such as "<Ffir>" that Qt
    // would otherwise take for markup and hide.
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayLines(r.text));
    switch (r.icon) {
      case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
      case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
      case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    struct Choice {
      QMessageBox::StandardButton button;
      MsgResult result;
    };
    std::vector<Choice> choices;
    switch (r.buttons) {
      case MsgButtons::OK:
      case MsgButtons::OKHelp: choices = {{QMessageBox::Ok, MsgResult::OK}}; break;
      case MsgButtons::OKCancel:
      case MsgButtons::OKCancelHelp:
        choices = {{QMessageBox::Ok, MsgResult::OK}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
      case MsgButtons::YesNo:
      case MsgButtons::YesNoHelp:
        choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        break;
      case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, MsgResult::Yes},
                   {QMessageBox::No, MsgResult::No},
                   {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
      case MsgButtons::RetryCancel:
        choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    }
    for (const Choice& c : choices) box.addButton(c.button);
    const MsgResult byDefault = DefaultButtonOf(r.buttons, r.defaultButton);
    for (const Choice& c : choices)
      if (c.result == byDefault) box.setDefaultButton(c.button);
    QAbstractButton* help = HasHelpButton(r.buttons) ? box.addButton(QMessageBox::Help) : nullptr;
    if (r.helpContext > 0) {
      // F1 opens the topic even where the box shows no Help button.
      auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &box);
      int ctx = r.helpContext;
      QObject::connect(f1, &QShortcut::activated, [ctx] { ShowHelp(ctx); });
    }
    for (;;) {
      box.exec();
      QAbstractButton* clicked = box.clickedButton();
      if (help && clicked == help) {
        // Opened once the box is back up, so the help window is made usable
        // over this modal box rather than blocked by it.
        if (r.helpContext > 0) {
          int ctx = r.helpContext;
          QTimer::singleShot(0, &box, [ctx] { ShowHelp(ctx); });
        }
        continue;
      }
      for (const Choice& c : choices)
        if (clicked && box.standardButton(clicked) == c.button) return c.result;
      // Closed from the title bar: the box's way out, or its only button.
      for (const Choice& c : choices)
        if (c.result == MsgResult::Cancel || c.result == MsgResult::No) return c.result;
      return choices.front().result;
    }
  }

  std::optional<std::string> Input(const std::string& prompt, const std::string& caption,
                                   const std::string& defaultText) override {
    return InputWithHelp(prompt, caption, defaultText, 0);
  }

  std::optional<std::string> InputWithHelp(const std::string& prompt, const std::string& caption,
                                           const std::string& defaultText, int helpContext) override {
    // QInputDialog has no Help button, so the box is built here.
    GiveBackKeyboard back(DialogParent());
    QDialog dlg(DialogParent());
    dlg.setWindowTitle(Caption(caption));
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(DisplayLines(prompt), &dlg);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* edit = new QLineEdit(FromCp1252(defaultText), &dlg);
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    if (helpContext > 0) {
      buttons->addButton(QDialogButtonBox::Help);
      QObject::connect(buttons, &QDialogButtonBox::helpRequested, [helpContext] { ShowHelp(helpContext); });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    edit->setFocus();
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return ToCp1252(edit->text());
  }

  std::optional<std::string> OpenFile(const FileRequest& r) override {
    QString f = QFileDialog::getOpenFileName(DialogParent(), FromCp1252(r.title), files::QtPath(StartPath(r)),
                                             FromCp1252(QtFileFilter(r.filter)));
    return Chosen(f);
  }

  std::optional<std::string> SaveFile(const FileRequest& r) override {
    QString f = QFileDialog::getSaveFileName(DialogParent(), FromCp1252(r.title), files::QtPath(StartPath(r)),
                                             FromCp1252(QtFileFilter(r.filter)));
    return Chosen(f);
  }

  std::optional<std::string> Folder(const std::string& title, const std::string& start) override {
    QString d = QFileDialog::getExistingDirectory(DialogParent(), FromCp1252(title), files::QtPath(start));
    return Chosen(d);
  }

  // The program keeps paths in code page 1252. A chosen name with other
  // characters would come back with "?" in them and then not open, so it is
  // refused here, with the reason, as if the dialog had been cancelled.
  std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    if (std::optional<std::string> p = files::FromQtPath(path)) return p;
    QMessageBox::warning(DialogParent(), Caption(""),
                         "This program cannot use the name\n\n" + path +
                             "\n\nbecause it holds characters outside Western European text (code page 1252). "
                             "Rename it, or choose another.");
    return std::nullopt;
  }

  std::optional<FontChoice> Font(const FontChoice& current) override {
    QFont initial(FromCp1252(current.name));
    if (current.size > 0) initial.setPointSizeF(current.size);
    initial.setBold(current.bold);
    initial.setItalic(current.italic);
    bool ok = false;
    // Only scalable fonts: labels and maps are drawn at any size.
    QFont f = QFontDialog::getFont(&ok, initial, DialogParent(), QString(), QFontDialog::ScalableFonts);
    if (!ok) return std::nullopt;
    FontChoice c;
    c.name = ToCp1252(f.family());
    c.size = f.pointSizeF() > 0 ? f.pointSizeF() : current.size;
    c.bold = f.bold();
    c.italic = f.italic();
    return c;
  }

  std::optional<unsigned> Color(unsigned current) override {
    QColor initial(int(current & 0xFF), int((current >> 8) & 0xFF), int((current >> 16) & 0xFF));
    QColor c = QColorDialog::getColor(initial, DialogParent());
    if (!c.isValid()) return std::nullopt;
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
  }

  bool PrinterSetup() override {
    PrinterSetupChoice& state = PrinterSetupState();
    QPrinter printer;
    if (!state.printerName.empty()) printer.setPrinterName(FromCp1252(state.printerName));
    printer.setPageOrientation(state.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dlg(&printer, DialogParent());
    if (dlg.exec() != QDialog::Accepted) return false;
    state.printerName = ToCp1252(printer.printerName());
    state.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return true;
  }
};

}  // namespace

std::unique_ptr<PromptHandler> MakeDialogPrompts() { return std::make_unique<QtPrompts>(); }

}  // namespace platform
