#include "settings/frmcemconfig.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>

#include "core/database_state.h"
#include "core/options.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tablefiles.h"
#include "platform/help.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/text_guard.h"
#include "settings/logic/cemetery_info.h"
#include "settings/logic/comment_print.h"
#include "windowkit/notices.h"
#include "windowkit/textboxes.h"

using platform::PlaceTwips;

namespace {

constexpr int kCemConfigHelp = 5107;
// The templates' design places, in twips.
constexpr double kLabelLeft = 240, kLabelWidth = 2400;
constexpr double kBoxLeft = 2760, kBoxWidth = 5400, kBoxTop = 1080, kBoxHeight = 315;
constexpr double kButtonWidth = 1455, kButtonHeight = 375;
constexpr double kCommentsLabelWidth = 1200;

// The table files cannot hold a double quote (a save drops it).
constexpr const char* kQuoteMessage =
    "Cemetery information cannot hold a double quote (\"): each is stored as a single quote (').";

QFont CourierBold() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSizeF(9.75);
  f.setBold(true);
  return f;
}

// The text with "_" and double quotes replaced in place. The box says so
// beside itself without taking the keys typed next (say: the user's edit,
// not the window's filling). No message box: one shown as the box is left
// would take the keys typed into the next box.
QString CheckedText(QWidget* box, QString text, bool say) {
  std::string note;
  if (text.contains('_')) {
    text.replace('_', ' ');
    const std::string warning = core::UnderscoreWarning();
    note = warning;
  }
  if (text.contains('"')) {
    text.replace('"', '\'');
    note += (note.empty() ? "" : "\r\n") + std::string(kQuoteMessage);
  }
  if (say && !note.empty()) platform::NoteBeside(box, platform::DisplayLines(note));
  return text;
}

}  // namespace

frmCemConfig::frmCemConfig(QWidget* parent) : platform::UnloadOnceDialog(parent) {
  setObjectName("frmCemConfig");
  setModal(true);
  lblCemInfo = new QLabel(this);
  lblCemInfo->setObjectName("lblCemInfo");
  lblCemInfo->setTextFormat(Qt::PlainText);
  lblCemInfo->setAlignment(Qt::AlignCenter);
  QFont heading = lblCemInfo->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.5);
  lblCemInfo->setFont(heading);
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setTextFormat(Qt::PlainText);
  // The label is centred in its room; its lines start together, so that
  // the colons of their padded labels line up in the fixed font.
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInfo->setFont(CourierBold());
  for (size_t i = 0; i < txtConfig.size(); ++i) {
    lblConfig[i] = new QLabel(this);
    lblConfig[i]->setObjectName(QString("lblConfig%1").arg(i));
    lblConfig[i]->setTextFormat(Qt::PlainText);
    lblConfig[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtConfig[i] = new QLineEdit(this);
    txtConfig[i]->setObjectName(QString("txtConfig%1").arg(i));
    // Box i (1 to 9) under the template's place, its label at its height.
    const double top = kBoxTop + double(i > 0 ? i - 1 : 0) * (kBoxHeight + 20);
    PlaceTwips(lblConfig[i], kLabelLeft, top, kLabelWidth, kBoxHeight);
    PlaceTwips(txtConfig[i], kBoxLeft, top, kBoxWidth, kBoxHeight);
    if (i == 0) {
      lblConfig[i]->hide();
      txtConfig[i]->hide();
      continue;
    }
    lblConfig[i]->setText(settings::kCemeteryInfoKeys[i - 1]);
    txtConfig[i]->installEventFilter(this);
    windowkit::SelectAllOnFocus(txtConfig[i]);
    QLineEdit* box = txtConfig[i];
    connect(box, &QLineEdit::textEdited, this, [this] { ConfigChanged = true; });
    connect(box, &QLineEdit::textChanged, this, [this, box] { txtConfig_Change(box); });
  }
  lblComments = new QLabel("Comments", this);
  lblComments->setObjectName("lblComments");
  txtComments = new QPlainTextEdit(this);
  txtComments->setObjectName("txtComments");
  txtComments->setFont(CourierBold());
  txtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtComments->setTabChangesFocus(true);  // Tab walks on, as in the other boxes
  txtComments->installEventFilter(this);
  // A click into the comments places the caret where clicked.
  windowkit::SelectAllOnKeyboardFocus(txtComments);
  connect(txtComments, &QPlainTextEdit::textChanged, this, [this] { txtComments_Change(); });
  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(false);
  cmdHelp = new QPushButton("Help", this);
  cmdHelp->setObjectName("cmdHelp");
  cmdHelp->setAutoDefault(false);
  cmdPrint = new QPushButton("Print Comments", this);
  cmdPrint->setObjectName("cmdPrint");
  cmdPrint->setAutoDefault(false);
  for (size_t i = 1; i + 1 < txtConfig.size(); ++i) setTabOrder(txtConfig[i], txtConfig[i + 1]);
  setTabOrder(txtConfig.back(), txtComments);
  setTabOrder(txtComments, cmdOK);
  setTabOrder(cmdOK, cmdHelp);
  setTabOrder(cmdHelp, cmdPrint);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  Form_Load();
}

void frmCemConfig::Form_Load() {
  SetFormColors(this);
  setWindowTitle(platform::FromCp1252(settings::CemeteryInfoCaption(core::Options().CemeteryName)));
  platform::FillWorkArea(this);
  LayOut();
}

// The heading across the top, the figures beside the boxes, the comments
// under them down to one button height above the buttons' row.
void frmCemConfig::LayOut() {
  const double w = platform::PxToTwipsX(width()), h = platform::PxToTwipsY(height());
  PlaceTwips(lblCemInfo, 0, 240, w, 600);
  const double buttonsTop = h - 5 * kButtonHeight;
  const double gap = (w - 3 * kButtonWidth) / 4;
  PlaceTwips(cmdOK, gap, buttonsTop, kButtonWidth, kButtonHeight);
  PlaceTwips(cmdHelp, 2 * gap + kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  PlaceTwips(cmdPrint, 3 * gap + 2 * kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  const double box9Bottom = kBoxTop + 8 * (kBoxHeight + 20) + kBoxHeight;
  const double commentsTop = box9Bottom + 300;
  PlaceTwips(lblComments, 120, commentsTop, kCommentsLabelWidth - 120, kBoxHeight);
  PlaceTwips(txtComments, kCommentsLabelWidth, commentsTop, std::max(1200.0, w - 2 * kCommentsLabelWidth),
             std::max(600.0, buttonsTop - kButtonHeight - commentsTop));
}

void frmCemConfig::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Once per showing: a return from a message box must not fill the boxes
  // again over what was typed.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

void frmCemConfig::Form_Activate() {
  const core::OptionsState& options = core::Options();
  ConfigChanged = false;
  LayOut();
  std::string info;
  for (const std::string& line : settings::CemeteryStatsLines(settings::ComputeCemeteryStats(core::StructureModel())))
    info += (info.empty() ? "" : "\n") + line;
  lblInfo->setText(platform::FromCp1252(info));
  lblInfo->adjustSize();
  // Centred in the room right of the boxes.
  const int right = txtConfig[1]->geometry().right();
  lblInfo->move(right + std::max(0, (width() - right - lblInfo->width()) / 2), txtConfig[1]->y());
  lblCemInfo->setText(platform::FromCp1252(settings::CemeteryInfoHeading(options.CemeteryName, options.SiteKind)));
  filling_ = true;
  for (size_t i = 1; i < txtConfig.size(); ++i)
    txtConfig[i]->setText(platform::FromCp1252(core::GetConfigValue(settings::kCemeteryInfoKeys[i - 1])));
  txtComments->setPlainText(platform::FromCp1252(settings::CommentsForBox(core::GetConfigValue(settings::kCommentsKey))));
  filling_ = false;
  commentsEdited_ = false;
  const std::string& newName = core::DatabaseFile().NewDataBaseName;
  if (!newName.empty()) {
    // A new database: its name is the cemetery's until the user says
    // otherwise, and closing without OK still offers to save it.
    txtConfig[1]->setText(platform::FromCp1252(newName));
    ConfigChanged = true;
  }
  txtConfig[1]->setFocus();
  txtConfig[1]->selectAll();  // the activation that follows selects nothing
}

bool frmCemConfig::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyRelease) {
    // Any key released in a box marks the window changed, Tab included.
    ConfigChanged = true;
  }
  return QDialog::eventFilter(watched, e);
}

void frmCemConfig::txtConfig_Change(QLineEdit* box) {
  const QString checked = CheckedText(box, box->text(), !filling_);
  if (checked == box->text()) return;
  const int cursor = box->cursorPosition();
  const QSignalBlocker block(box);
  box->setText(checked);
  box->setCursorPosition(cursor);
}

void frmCemConfig::txtComments_Change() {
  if (!filling_) {
    ConfigChanged = true;
    commentsEdited_ = true;
  }
  const QString text = txtComments->toPlainText();
  const QString checked = CheckedText(txtComments, text, !filling_);
  if (checked == text) return;
  const int cursor = txtComments->textCursor().position();
  const QSignalBlocker block(txtComments);
  txtComments->setPlainText(checked);
  QTextCursor c = txtComments->textCursor();
  c.setPosition(std::min(cursor, int(checked.size())));
  txtComments->setTextCursor(c);
}

void frmCemConfig::SaveCemConfig() {
  settings::CemeteryInfoEdits edits;
  for (size_t i = 1; i < txtConfig.size(); ++i) edits.Values[i - 1] = platform::ToCp1252(txtConfig[i]->text());
  edits.Comments = platform::ToCp1252(txtComments->toPlainText());
  edits.CommentsEdited = commentsEdited_;
  settings::SaveCemeteryInfo(edits);
  ConfigChanged = false;
}

void frmCemConfig::cmdOK_Click() {
  SaveCemConfig();
  accept();
}

void frmCemConfig::cmdHelp_Click() { platform::ShowHelp(core::StartUpValues().HelpFile, kCemConfigHelp); }

void frmCemConfig::cmdPrint_Click() { settings::PrintComments(platform::ToCp1252(txtComments->toPlainText())); }

void frmCemConfig::Form_Unload() {
  if (ConfigChanged &&
      platform::MsgBox(settings::kSaveChangesQuestion, platform::MsgButtons::YesNo) == platform::MsgResult::Yes)
    SaveCemConfig();
  activated_ = false;
  platform::CloseHelp();
}

namespace settings {

void ShowCemeteryInfo(QWidget* parent) {
  frmCemConfig form(parent);
  form.exec();
}

}  // namespace settings
