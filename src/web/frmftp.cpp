/*
 * Builds and drives the modal FTP window around one web::FtpClient. The constructor lays out the
 * widgets, wires each button to its handler, hooks the client's callbacks and then calls
 * Form_Load, which fills the connection fields from the configuration and opens the home folder.
 * Every remote command goes through Busy: it sets busy_, disables the controls, runs the client
 * call, then redraws the remote list, status and log and turns the controls back on. The client's
 * yield callback pumps events while a command runs, so Cancel, Escape or closing the window can
 * reach client_.Cancel in mid-command. The free functions in web show the log file, open the
 * window and clear what a cut-short receive left behind.
 */
#include "web/frmftp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QModelIndex>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/options.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "windowkit/notices.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "web/upload_window.h"

namespace files = platform::files;

namespace {
// Conversions between the program's CP1252 byte strings and Qt text; every string passed to or
// from the client, the configuration and the file models goes through them.
QString Text(const std::string& s) { return platform::FromCp1252(s); }
std::string Cp(const QString& s) { return platform::ToCp1252(s); }

// The local list: its model keeps a file's size, type and date in columns
// beside the name, which the view does not show; Ctrl+A selects the names
// (the files) alone, as a click does.
class LocalFileList : public QListView {
 public:
  using QListView::QListView;
  // Selects only the cells of the shown column (modelColumn), from the first row under the root to
  // the last; with no rows the selection is simply cleared. In single-selection or no-selection
  // mode, Ctrl+A does nothing.
  void selectAll() override {
    if (!model() || !selectionModel()) return;
    if (selectionMode() != ExtendedSelection && selectionMode() != MultiSelection) return;
    const QModelIndex root = rootIndex();
    const int rows = model()->rowCount(root);
    QItemSelection names;
    if (rows > 0) names.select(model()->index(0, modelColumn(), root), model()->index(rows - 1, modelColumn(), root));
    selectionModel()->select(names, QItemSelectionModel::ClearAndSelect);
  }
};

// Captions show their text as plain text, so characters such as < are never read as rich text.
QLabel* Caption(const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}
}  // namespace

namespace web {
// Reads the whole file first; on a read error, a box names the path and the error, and nothing
// else is shown. Otherwise the text is shown read-only and unwrapped in a modal 800 by 600 dialog,
// whose Close button rejects it.
void ShowFtpLogFile(QWidget* parent, const std::string& path) {
  std::string bytes;
  int err = files::ReadAll(path, bytes);
  if (err != 0) {
    platform::MsgBox(path + ": " + files::ErrorText(err), platform::MsgButtons::OK, "Log", 0,
                     platform::MsgIcon::Exclamation);
    return;
  }
  QDialog view(parent);
  view.setWindowTitle(Text(files::FileName(path)));
  auto* text = new QPlainTextEdit(&view);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setPlainText(platform::DisplayLines(bytes));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &view);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &view, &QDialog::reject);
  auto* layout = new QVBoxLayout(&view);
  layout->addWidget(text);
  layout->addWidget(buttons);
  view.resize(800, 600);
  view.exec();
}

// Modal: returns only once the window is closed, and the window is destroyed on return.
void ShowFtpWindow(QWidget* parent) {
  frmFTP window(parent);
  window.exec();
}

// The work folder's, where the record folder is not set (and where an
// earlier version kept it).
std::string WorkFolderReceivingRecord() {
  // Gives an empty string when no work folder is known, and callers treat that as no record.
  const std::string& work = core::StartUpValues().WorkDir;
  return work.empty() ? std::string() : files::JoinPath(work, kFtpReceivingName);
}

std::string FtpReceivingRecord() {
  // In the record folder, which a restart keeps: a power cut during a
  // receive is followed by a boot that empties the work folder, and the
  // next start must still name the receive it ended.
  const std::string records = files::RecordFolderPath();
  return records.empty() ? WorkFolderReceivingRecord() : files::JoinPath(records, kFtpReceivingName);
}

// Clears both places a record can be in: the current one and, when it differs, the work folder's,
// so asides recorded there before a record folder existed are still removed. One box lists every
// removed path, and no box is shown when nothing was removed.
void RemoveUnfinishedFtpReceives() {
  std::vector<std::string> removed = RemoveUnfinishedReceives(FtpReceivingRecord());
  if (const std::string old = WorkFolderReceivingRecord(); !old.empty() && old != FtpReceivingRecord())
    for (std::string& path : RemoveUnfinishedReceives(old)) removed.push_back(std::move(path));
  if (!removed.empty())
    platform::MsgBox(UnfinishedReceiveText(removed), platform::MsgButtons::OK, "Receive", 0,
                     platform::MsgIcon::Information);
}
}  // namespace web

frmFTP::frmFTP(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmFTP");
  setModal(true);
  txtAddress = new QLineEdit(this);
  txtUsername = new QLineEdit(this);
  txtPassword = new QLineEdit(this);
  txtPassword->setEchoMode(QLineEdit::Password);
  chkSecure = new QCheckBox("Secure FTP (FTPS)", this);
  lblClearText = Caption("Plain FTP sends the password in clear.", this);
  // The tree lists folders only, from the file system's root; its extra columns and its header are
  // hidden so that only names appear.
  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirModel_->setRootPath("/");
  dirList = new QTreeView(this);
  dirList->setModel(dirModel_);
  for (int c = 1; c < dirModel_->columnCount(); ++c) dirList->hideColumn(c);
  dirList->header()->hide();
  // A second model lists files only; its root path is the local folder that LocalFolder reads
  // back.
  fileModel_ = new QFileSystemModel(this);
  fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  filList = new LocalFileList(this);
  filList->setModel(fileModel_);
  filList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstRemote = new QListWidget(this);
  lstRemote->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lblRemoteDirectory = Caption("", this);
  txtLog = new QPlainTextEdit(this);
  txtLog->setReadOnly(true);
  chkLogAll = new QCheckBox("Log All Protocol", this);
  lblStatus = Caption("", this);
  cmdConnect = new QPushButton("&Connect", this);
  cmdDelete = new QPushButton("&Delete", this);
  cmdMkDir = new QPushButton("&MkDir", this);
  cmdUponelevel = new QPushButton("&Up One Level", this);
  cmdReceive = new QPushButton("&Receive", this);
  cmdSend = new QPushButton("&Send", this);
  cmdReadLog = new QPushButton("R&eview Log File", this);
  cmdCancel = new QPushButton("Ca&ncel", this);
  // No button becomes a default, so pressing Enter in a text field presses nothing.
  for (QPushButton* b : {cmdConnect, cmdDelete, cmdMkDir, cmdUponelevel, cmdReceive, cmdSend, cmdReadLog, cmdCancel})
    b->setAutoDefault(false);

  // Row 0 holds the connection fields across all three columns; row 1 holds the local side, the
  // command buttons and the remote side; row 2 holds the log and status. Rows stretch 3 to 2, and
  // only the outer columns widen.
  auto* grid = new QGridLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(Caption("Remote Host", this));
  top->addWidget(txtAddress, 2);
  top->addWidget(Caption("User Id", this));
  top->addWidget(txtUsername, 1);
  top->addWidget(Caption("Password", this));
  top->addWidget(txtPassword, 1);
  top->addWidget(chkSecure);
  top->addWidget(lblClearText);
  grid->addLayout(top, 0, 0, 1, 3);
  auto* left = new QVBoxLayout;
  left->addWidget(Caption("Directory List", this));
  left->addWidget(dirList, 1);
  left->addWidget(Caption("List", this));
  left->addWidget(filList, 1);
  grid->addLayout(left, 1, 0);
  auto* middle = new QVBoxLayout;
  for (QPushButton* b : {cmdConnect, cmdSend, cmdReceive, cmdMkDir, cmdDelete, cmdUponelevel, cmdCancel, cmdReadLog})
    middle->addWidget(b);
  middle->addStretch(1);
  grid->addLayout(middle, 1, 1);
  auto* right = new QVBoxLayout;
  auto* remoteDir = new QHBoxLayout;
  remoteDir->addWidget(Caption("Remote Directory", this));
  remoteDir->addWidget(lblRemoteDirectory, 1);
  right->addLayout(remoteDir);
  right->addWidget(Caption("Remote List", this));
  right->addWidget(lstRemote, 1);
  grid->addLayout(right, 1, 2);
  auto* bottom = new QVBoxLayout;
  auto* logHead = new QHBoxLayout;
  logHead->addWidget(Caption("Log", this));
  logHead->addStretch(1);
  logHead->addWidget(chkLogAll);
  bottom->addLayout(logHead);
  bottom->addWidget(txtLog, 1);
  bottom->addWidget(Caption("Status", this));
  bottom->addWidget(lblStatus);
  grid->addLayout(bottom, 2, 0, 1, 3);
  grid->setRowStretch(1, 3);
  grid->setRowStretch(2, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  connect(cmdConnect, &QPushButton::clicked, this, [this] { cmdConnect_Click(); });
  connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
  connect(cmdReceive, &QPushButton::clicked, this, [this] { cmdReceive_Click(); });
  connect(cmdMkDir, &QPushButton::clicked, this, [this] { cmdMkDir_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdUponelevel, &QPushButton::clicked, this, [this] { cmdUponelevel_Click(); });
  connect(cmdReadLog, &QPushButton::clicked, this, [this] { cmdReadLog_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(chkSecure, &QCheckBox::clicked, this, [this] { chkSecure_Click(); });
  connect(lstRemote, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { lstRemote_DblClick(i); });
  // The folder tree fills in as the system answers: the local folder is
  // shown and opened in it once its branch has come.
  connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    // The file model's root is the wanted local folder; the tree moves to it only once its index
    // is valid and not already current, so a folder already shown is not set again.
    QModelIndex d = dirModel_->index(fileModel_->rootPath());
    if (d.isValid() && dirList->currentIndex() != d) {
      dirList->setCurrentIndex(d);
      dirList->scrollTo(d);
    }
  });
  connect(dirList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    // Picking a folder in the tree makes it the local folder; a path FromQtPath cannot convert is
    // ignored.
    if (auto p = files::FromQtPath(dirModel_->filePath(i))) SetLocalFolder(*p);
  });

  // Lets the window handle clicks while a command runs; this is how Cancel reaches a running
  // command.
  client_.yield = [] { platform::DoEvents(); };
  // A command's line is on screen while it runs, not only once it ended.
  client_.onChange = [this] { ShowFtpStatus(); };
  client_.warn = [](const std::string& text) {
    platform::MsgBox(text, platform::MsgButtons::OK, "FTP Error", 0, platform::MsgIcon::Exclamation);
  };
  // A receive over an existing local file goes ahead only on Yes.
  client_.confirmReplace = [](const std::string& path) {
    return platform::AskBeforeDestroying(path + " exists. Replace it?", platform::MsgButtons::YesNo, "Receive", 0,
                                         platform::MsgIcon::Question) == platform::MsgResult::Yes;
  };
  // Called last, once every widget and callback exists.
  Form_Load();
}

frmFTP::~frmFTP() = default;

void frmFTP::Form_Load() {
  SetFormColors(this);
  const auto& o = core::Options();
  setWindowTitle(Text(o.CemeteryName + " " + o.SiteKind + " FTP"));
  txtAddress->setText(Text(core::GetConfigValue("WebHome")));
  txtUsername->setText(Text(core::GetConfigValue("WebUserId")));
  // The password is not taken from the configuration; it is typed for each connection.
  txtPassword->clear();
  // Only the value "1" turns FTPS on; any other value means plain FTP, with the clear-text warning
  // shown.
  chkSecure->setChecked(core::GetConfigValue("WebFtps") == "1");
  lblClearText->setVisible(!chkSecure->isChecked());
  // The work folder is used when the home path cannot be converted.
  std::string start = core::StartUpValues().WorkDir;
  if (auto home = files::FromQtPath(QDir::homePath())) start = *home;
  SetLocalFolder(start);
  EnableCommands();
  platform::FillWorkArea(this);
  // A receive cut short by the end of the program: what it left beside its
  // file goes, where the record of asides proves it the program's (at the
  // start too; here for a run that has not been through one).
  client_.receivingRecord = web::FtpReceivingRecord();
  // The client records its receives in the same place that this cleanup reads.
  web::RemoveUnfinishedFtpReceives();
}

// The same path is given to Connect and read by Review Log File, so the button shows what the
// client wrote.
std::string frmFTP::LogPath() const { return files::JoinPath(core::StartUpValues().WorkDir, web::kFtpWindowLogName); }

std::string frmFTP::LocalFolder() const {
  // Read back from the file model's root, so it is whatever SetLocalFolder last set; it is empty
  // when the path cannot be converted.
  return files::FromQtPath(fileModel_->rootPath()).value_or(std::string());
}

void frmFTP::SetLocalFolder(const std::string& folder) {
  // The folder is made absolute first, so a relative start names the folder the models list. The
  // file list follows at once; the tree follows only if its branch is already loaded, and
  // otherwise the directoryLoaded handler catches up.
  QString path = files::QtPath(files::AbsolutePath(folder));
  filList->setRootIndex(fileModel_->setRootPath(path));
  QModelIndex d = dirModel_->index(path);
  if (d.isValid() && dirList->currentIndex() != d) {
    dirList->setCurrentIndex(d);
    dirList->scrollTo(d);
  }
}

void frmFTP::EnableCommands() {
  // The commands need a connection that has listed its folder, and wait
  // while another command runs.
  const bool on = client_.Connected() && !busy_;
  for (QWidget* w : {static_cast<QWidget*>(cmdSend), static_cast<QWidget*>(cmdReceive),
                     static_cast<QWidget*>(cmdMkDir), static_cast<QWidget*>(cmdDelete),
                     static_cast<QWidget*>(cmdUponelevel), static_cast<QWidget*>(lstRemote)})
    w->setEnabled(on);
  cmdConnect->setEnabled(!busy_);
  cmdReadLog->setEnabled(!busy_);
  cmdCancel->setEnabled(busy_);
  // Connection fields are editable only while disconnected and idle, so they cannot change under a
  // live connection.
  for (QWidget* w : {static_cast<QWidget*>(txtAddress), static_cast<QWidget*>(txtUsername),
                     static_cast<QWidget*>(txtPassword), static_cast<QWidget*>(chkSecure)})
    w->setEnabled(!busy_ && !client_.Connected());
}

template <class F>
void frmFTP::Busy(F&& command) {
  // Events are pumped during a command, so a second command can be started; it is dropped here.
  // logAll is read as each command starts, and the views are redrawn afterwards whether the
  // command worked or not.
  if (busy_) return;
  busy_ = true;
  EnableCommands();
  client_.logAll = chkLogAll->isChecked();
  command();
  busy_ = false;
  ShowRemote();
  ShowFtpStatus();
  EnableCommands();
}

void frmFTP::ShowRemote() {
  // The list is rebuilt from scratch, so any selection in it is lost after every command.
  lstRemote->clear();
  for (const auto& e : client_.Remote()) lstRemote->addItem(Text(e));
  lblRemoteDirectory->setText(Text(client_.RemoteDirectory()));
}

void frmFTP::ShowFtpStatus() {
  lblStatus->setText(Text(client_.Status()));
  // The whole screen log is reset, then scrolled to its end to show the latest line.
  txtLog->setPlainText(platform::DisplayLines(client_.Log().Screen()));
  txtLog->verticalScrollBar()->setValue(txtLog->verticalScrollBar()->maximum());
}

void frmFTP::cmdConnect_Click() {
  // One button both connects and disconnects. After a connect its caption follows
  // client_.Connected(), so a failed connect keeps the Connect caption.
  if (client_.Connected()) {
    Busy([this] { client_.Disconnect(); });
    cmdConnect->setText("&Connect to Remote Host");
    return;
  }
  Busy([this] {
    client_.Connect(Cp(txtAddress->text()), Cp(txtUsername->text()), Cp(txtPassword->text()), chkSecure->isChecked(),
                    LogPath());
  });
  cmdConnect->setText(client_.Connected() ? "D&isconnect from Remote Host" : "&Connect to Remote Host");
}

void frmFTP::cmdSend_Click() {
  // The list's model keeps a file's size, type and date in columns of its
  // own, which Ctrl+A selects with the name: each selected row is sent
  // once, by its name, and only when it is a file.
  std::vector<std::string> names;
  for (const QModelIndex& i : filList->selectionModel()->selectedIndexes()) {
    const QModelIndex name = i.siblingAtColumn(0);
    if (!name.isValid() || fileModel_->isDir(name)) continue;
    if (auto n = files::FromQtPath(fileModel_->fileName(name))) names.push_back(*n);
  }
  // With nothing selected, or only folders, no command runs.
  if (names.empty()) return;
  // Sorting, then unique, leaves each name once, and the files are sent in name order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  Busy([&] { client_.Send(LocalFolder(), names); });
}

void frmFTP::cmdReceive_Click() {
  // Selected remote entries are taken by their shown text, in list order.
  std::vector<std::string> entries;
  for (int r = 0; r < lstRemote->count(); ++r)
    if (lstRemote->item(r)->isSelected()) entries.push_back(Cp(lstRemote->item(r)->text()));
  if (entries.empty()) return;
  // The target is the local folder as it was at the click.
  std::string folder = LocalFolder();
  Busy([&] { client_.Receive(entries, folder); });
}

void frmFTP::cmdMkDir_Click() {
  std::string name = platform::InputBox("Enter directory name", "Make Directory");
  // An empty name runs nothing.
  if (name.empty()) return;
  Busy([&] { client_.MkDir(name); });
}

void frmFTP::cmdDelete_Click() {
  std::vector<std::string> entries;
  for (int r = 0; r < lstRemote->count(); ++r)
    if (lstRemote->item(r)->isSelected()) entries.push_back(Cp(lstRemote->item(r)->text()));
  if (entries.empty()) return;
  // One question names every selected entry, comma-separated; any answer but Yes cancels.
  if (platform::AskBeforeDestroying("Are you sure you want to delete " + platform::Join(entries, ", ") + "?", platform::MsgButtons::YesNo, "Delete", 0,
                                    platform::MsgIcon::Question) !=
      platform::MsgResult::Yes)
    return;
  Busy([&] { client_.Delete(entries); });
}

void frmFTP::cmdUponelevel_Click() {
  Busy([this] { client_.UpOneLevel(); });
}

void frmFTP::lstRemote_DblClick(QListWidgetItem* item) {
  // Only entries shown with a trailing slash are entered; a double click on any other entry does
  // nothing.
  if (!item || !item->text().endsWith('/')) return;
  std::string entry = Cp(item->text());
  Busy([&] { client_.Enter(entry); });
}

void frmFTP::cmdReadLog_Click() { web::ShowFtpLogFile(this, LogPath()); }

// Only asks the client to stop; the command ends at its next poll, and Busy then restores the
// controls.
void frmFTP::cmdCancel_Click() { client_.Cancel(); }

void frmFTP::chkSecure_Click() {
  // Per database: the server of this cemetery's site speaks FTPS or not.
  core::SetConfigValue("WebFtps", chkSecure->isChecked() ? "1" : "0");
  lblClearText->setVisible(!chkSecure->isChecked());
}

void frmFTP::reject() {
  // Escape during a command cancels it and keeps the window open; an Escape after the command has
  // ended closes the window.
  if (busy_) {
    client_.Cancel();
    return;
  }
  QDialog::reject();
}

void frmFTP::closeEvent(QCloseEvent* e) {
  if (busy_) {
    // The command stops at its next poll; the window closes after it.
    client_.Cancel();
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmFTP::Form_Unload() {
  // Closes a connection that is still open when the window is unloaded.
  if (client_.Connected()) client_.Disconnect();
}
