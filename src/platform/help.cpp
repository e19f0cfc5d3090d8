#include "help.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "files.h"
#include "system.h"
#include "text.h"

namespace platform {
namespace {

int g_context = 0;

// One help window for the whole program: a new topic replaces the page
// shown.
class HelpWindow : public QWidget {
 public:
  HelpWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle("PlotWard Help");
    // An open help window must not keep the program running after its last
    // real window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* contents = new QPushButton("&Contents", this);
    auto* back = new QPushButton("&Back", this);
    auto* forward = new QPushButton("&Forward", this);
    auto* close = new QPushButton("C&lose", this);
    bar->addWidget(contents);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    browser = new QTextBrowser(this);
    browser->setOpenExternalLinks(true);
    layout->addWidget(browser);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] {
      if (!folder.isEmpty()) browser->setSource(QUrl::fromLocalFile(folder + "/index.html"));
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes it as it does the other windows.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    connect(browser, &QTextBrowser::sourceChanged, this, [this] {
      QString t = browser->documentTitle();
      setWindowTitle(t.isEmpty() ? QString("PlotWard Help") : "PlotWard Help - " + t);
    });
    resize(640, 520);
  }

  void Show(const QString& helpFolder, const QString& page, int context) {
    folder = helpFolder;
    browser->setSearchPaths({helpFolder});
    if (QFileInfo::exists(page)) {
      browser->setSource(QUrl::fromLocalFile(page));
    } else {
      browser->setHtml(QString("<h1>Help</h1><p>No help page exists for topic %1 (looked in %2).</p>")
                           .arg(context)
                           .arg(helpFolder.toHtmlEscaped()));
      setWindowTitle("PlotWard Help");
    }
    StayUsableOverModalDialog();
    show();
    raise();
    activateWindow();
  }

  QTextBrowser* browser = nullptr;
  QString folder;

 private:
  // Help is asked for from modal boxes and dialogs, which block every other
  // window; a window whose transient parent is the modal one stays usable.
  void StayUsableOverModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == this) return;
    if (!windowHandle()) create();
    QWindow* owner = modal ? modal->window()->windowHandle() : nullptr;
    if (windowHandle()) windowHandle()->setTransientParent(owner);
  }
};

QPointer<HelpWindow>& Window() {
  static QPointer<HelpWindow> w;
  return w;
}

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

std::string DefaultHelpFolder() { return ProgramDir() + "/help"; }

std::string HelpPagePath(const std::string& helpFolder, int context) {
  std::string dir = helpFolder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (context > 0) {
    std::string page = dir + "/" + std::to_string(context) + ".html";
    if (QFileInfo(files::QtPath(page)).isFile()) return page;
  }
  return dir + "/index.html";
}

void ShowHelp(const std::string& helpFolder, int context) {
  g_context = context;
  if (!HaveWidgets()) return;
  QPointer<HelpWindow>& w = Window();
  if (!w) w = new HelpWindow;
  // Before start-up has named the help folder (and in tests) the program
  // folder's own help stands in.
  std::string dir = helpFolder.empty() ? DefaultHelpFolder() : helpFolder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  w->Show(files::QtPath(dir), files::QtPath(HelpPagePath(dir, context)), context);
}

void ShowHelp(int context) { ShowHelp(DefaultHelpFolder(), context); }

void CloseHelp() {
  if (Window()) Window()->close();
}

bool HelpIsOpen() { return Window() && Window()->isVisible(); }

int CurrentHelpContext() { return g_context; }

}  // namespace platform
