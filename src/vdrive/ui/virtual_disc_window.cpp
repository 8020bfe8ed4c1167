/*
 * Builds the dialog and passes what the user asks for to the VirtualDisc of the drive chosen in
 * the combo box. Blank, insert and export share one path: gather the input, call the disc under a
 * wait cursor, then give the outcome to Done, which refreshes the view and reports. The window
 * keeps no copy of the disc's state; Refresh asks the disc again after a change, on a new choice
 * of drive and when the window is shown.
 */
#include "vdrive/ui/virtual_disc_window.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/user_dirs.h"
#include "vdrive/virtual_disc_texts.h"

namespace kl {

namespace {

QPushButton* Button(const char* name, std::string_view caption, QWidget* parent) {
  auto* button = Named(new QPushButton(ToQString(caption), parent), name);
  // In a QDialog push buttons are auto-default, so Enter would press whichever has the focus.
  // Turning that off leaves Enter to the one button made the default, Close.
  button->setAutoDefault(false);
  return button;
}

// The wait cursor while a change runs on this thread: pressing a long image takes seconds.
class WaitCursor {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. That is why the
  // class cannot be copied: a copy's destructor would restore once too often.
  WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Fills the widgets first, connects the signals next and calls Refresh last, since Refresh needs
// both the chosen drive and the labels it writes to.
VirtualDiscWindow::VirtualDiscWindow(UiServices& ui, Desktop& desktop,
                                     std::vector<VirtualDiscEntry> drives, QWidget* parent)
    : QDialog(parent), ui_(ui), desktop_(desktop), drives_(std::move(drives)) {
  setObjectName("VirtualDiscForm");
  setWindowTitle(ToQString(kVirtualDiscTitle));

  auto* driveGroup = Named(new QGroupBox(ToQString(kVirtualDriveGroup), this), "DriveGroupBox");
  auto* driveLayout = new QVBoxLayout(driveGroup);
  driveComboBox_ = Named(new QComboBox(driveGroup), "DriveComboBox");
  for (const VirtualDiscEntry& entry : drives_) driveComboBox_->addItem(ToQString(entry.name));
  folderLabel_ = Named(new QLabel(driveGroup), "FolderLabel");
  folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  folderLabel_->setWordWrap(true);
  driveLayout->addWidget(driveComboBox_);
  driveLayout->addWidget(folderLabel_);

  auto* contentsGroup = Named(new QGroupBox(ToQString(kInTheDriveGroup), this), "ContentsGroupBox");
  auto* contentsLayout = new QVBoxLayout(contentsGroup);
  contents_ = Named(new QPlainTextEdit(contentsGroup), "ContentsView");
  contents_->setReadOnly(true);
  contents_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  contents_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contents_->setMinimumSize(440, 130);
  contentsLayout->addWidget(contents_);

  auto* buttons = new QGridLayout;
  minutesComboBox_ = Named(new QComboBox(this), "MinutesComboBox");
  // The number stored with the item is what InsertBlankClick reads back; the caption is only for
  // show, so each pair must agree.
  minutesComboBox_->addItem(ToQString(kMinutes80Caption), 80);
  minutesComboBox_->addItem(ToQString(kMinutes74Caption), 74);
  QPushButton* blank = Button("InsertBlankButton", kInsertBlankCaption, this);
  QPushButton* image = Button("InsertImageButton", kInsertImageCaption, this);
  QPushButton* exportButton = Button("ExportButton", kExportCaption, this);
  QPushButton* folder = Button("OpenFolderButton", kOpenFolderCaption, this);
  QPushButton* close = Button("CloseButton", kCloseCaption, this);
  close->setDefault(true);
  buttons->addWidget(blank, 0, 0);
  buttons->addWidget(minutesComboBox_, 0, 1);
  buttons->addWidget(image, 1, 0);
  buttons->addWidget(exportButton, 1, 1);
  buttons->addWidget(folder, 2, 0);
  buttons->addWidget(close, 2, 1);

  resultLabel_ = Named(new QLabel(this), "ResultLabel");
  resultLabel_->setWordWrap(true);
  resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(driveGroup);
  // The stretch of 1 gives extra height to the contents, while the other rows keep theirs.
  layout->addWidget(contentsGroup, 1);
  layout->addWidget(resultLabel_);
  layout->addLayout(buttons);

  // Connected only now because adding the first drive moves the index from -1 to 0, which would
  // have called Refresh before contents_ existed.
  connect(driveComboBox_, &QComboBox::currentIndexChanged, this, &VirtualDiscWindow::Refresh);
  connect(blank, &QPushButton::clicked, this, &VirtualDiscWindow::InsertBlankClick);
  connect(image, &QPushButton::clicked, this, &VirtualDiscWindow::InsertImageClick);
  connect(exportButton, &QPushButton::clicked, this, &VirtualDiscWindow::ExportClick);
  connect(folder, &QPushButton::clicked, this, &VirtualDiscWindow::OpenFolderClick);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  Refresh();
}

// A combo box without a choice reports index -1, which is taken as the first drive. The entries
// were added in the order of drives_, so the index fits both; with no drives at all, at() throws.
VirtualDisc& VirtualDiscWindow::Current() {
  const int index = std::max(0, driveComboBox_->currentIndex());
  return drives_.at(static_cast<size_t>(index)).disc;
}

void VirtualDiscWindow::showEvent(QShowEvent* event) {
  // Another window may have burned or changed the disc since the window last showed.
  resultLabel_->clear();
  Refresh();
  QDialog::showEvent(event);
}

void VirtualDiscWindow::Refresh() {
  folderLabel_->setText(ToQString(PathForDisplay(Current().Dir())));
  contents_->setPlainText(ToQString(Current().Contents()));
}

// Refreshes after a failure as well, so the view shows the disc as it now is. A failure also
// clears the line of an earlier success, which would otherwise stand beside the error box.
void VirtualDiscWindow::Done(const VirtualDiscOutcome& outcome) {
  Refresh();
  if (outcome.failed) {
    resultLabel_->clear();
    ui_.Error(outcome.text);
    return;
  }
  resultLabel_->setText(ToQString(outcome.text));
}

void VirtualDiscWindow::InsertBlankClick() {
  const int minutes = minutesComboBox_->currentData().toInt();
  VirtualDiscOutcome outcome;
  {
    // The inner block ends the wait cursor before Done runs, so an error box comes up with the
    // normal pointer.
    const WaitCursor wait;
    outcome = Current().Blank(minutes);
  }
  Done(outcome);
}

void VirtualDiscWindow::InsertImageClick() {
  FilePrompt prompt;
  prompt.title = kInsertImageTitle;
  prompt.filter = kInsertImageFilter;
  const std::optional<std::string> image = ui_.PromptOpenFile(prompt);
  // No file was chosen: return before the tray is touched, leaving the last result in place.
  if (!image) return;
  VirtualDiscOutcome outcome;
  {
    const WaitCursor wait;
    // The ui goes along because pressing a cue sheet may have to ask for files it cannot find.
    outcome = Current().Insert(*image, ui_);
  }
  Done(outcome);
}

void VirtualDiscWindow::ExportClick() {
  FilePrompt prompt;
  prompt.title = kExportTitle;
  prompt.filter = kExportFilter;
  prompt.defaultSuffix = "cue";
  const std::optional<std::string> cue = ui_.PromptSaveFile(prompt);
  if (!cue) return;
  VirtualDiscOutcome outcome;
  {
    const WaitCursor wait;
    outcome = Current().Export(*cue);
  }
  Done(outcome);
}

void VirtualDiscWindow::OpenFolderClick() {
  const std::filesystem::path& dir = Current().Dir();
  // OpenFolder returns true when it could not open the folder; the message then gives the path so
  // the user can go there by hand.
  if (desktop_.OpenFolder(dir)) ui_.Information(NoFileManagerText(dir.string()));
}

}  // namespace kl
