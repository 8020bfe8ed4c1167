/*
 * Runs the main window: six picture buttons and a context menu over a skinnable background. The
 * constructor fills in missing services, builds the widgets, then has SetupSkin apply the
 * remembered skin. Pictures go by one index, 0 for the background and 1 to 6 for the buttons,
 * shared by kSkinPictures, CurrentPicture and SetPicture. LoadSkin replaces the information,
 * captions and pictures together and puts the old ones back when a picture fails. ShowTool hides
 * this window while a tool runs in RunModal, whereas About stands beside it; an accepted close
 * ends the program.
 */
#include "shell/ui/main_window.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>

#include "platform/ui/qt_desktop.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "shell/app_texts.h"
#include "shell/skin_texts.h"
#include "shell/ui/skin_picture.h"
#include "vdrive/built_in_drive.h"
#include "vdrive/virtual_disc_texts.h"

namespace kl {

namespace {

// The seven pictures of a skin in the order they are loaded: the background, then the buttons.
struct SkinPictureSlot {
  std::string TSkinInfo::*field;
  std::string_view errorText;
  const char* builtIn;
};

// The position counts: entry 0 goes to the label and entry i to buttons[i - 1] in CurrentPicture
// and SetPicture, so the three lists must be reordered together.
constexpr std::array<SkinPictureSlot, 7> kSkinPictures{{
    {&TSkinInfo::MainSkin, kMainSkinError, ":/skins/default/main.png"},
    {&TSkinInfo::VisualCueBtn, kVisualCueSkinError, ":/skins/default/visualcue.png"},
    {&TSkinInfo::FileSystemBuilderBtn, kFileSystemBuilderSkinError, ":/skins/default/builder.png"},
    {&TSkinInfo::CDExplorerBtn, kCDExplorerSkinError, ":/skins/default/explorer.png"},
    {&TSkinInfo::DeviceInfoBtn, kDeviceInfoSkinError, ":/skins/default/devinfo.png"},
    {&TSkinInfo::AboutBtn, kAboutSkinError, ":/skins/default/about.png"},
    {&TSkinInfo::ExitBtn, kExitSkinError, ":/skins/default/exit.png"},
}};

// Runs `form` as a modal window until it is closed. A tool window may hide itself meanwhile
// (the builder does while its status window shows) without ending its turn.
void RunModal(QWidget* form) {
  QEventLoop loop;
  struct HideWatcher : QObject {
    QEventLoop* loop;
    // Runs before the form handles the event; returning false lets the close go on as usual.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      if (event->type() == QEvent::Close) loop->quit();
      return false;
    }
  } watcher;
  watcher.loop = &loop;
  form->installEventFilter(&watcher);
  const Qt::WindowModality modality = form->windowModality();
  // Qt applies a changed modality when the window is next shown, so this precedes show().
  form->setWindowModality(Qt::ApplicationModal);
  form->show();
  form->raise();
  form->activateWindow();
  // The form may be deleted while the loop runs; the guard then turns null and the restoring steps
  // are skipped.
  QPointer<QWidget> guard(form);
  // For a form already closed during show() no further close event would come, and the loop would
  // wait for it without end.
  if (form->isVisible()) loop.exec();
  if (guard) {
    guard->removeEventFilter(&watcher);
    guard->setWindowModality(modality);
  }
}

}  // namespace

FlatPictureButton::FlatPictureButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // A mouse click does not take the focus, so the dotted frame follows the keyboard.
  setFocusPolicy(Qt::TabFocus);
}

void FlatPictureButton::SetGlyph(const QPixmap& strip) {
  strip_ = strip;
  update();
}

// The order of the tests sets the precedence: a disabled button shows tile 1 even when checked,
// and a pressed one tile 2.
int FlatPictureButton::StateIndex() const {
  if (!isEnabled()) return 1;
  if (isDown()) return 2;
  if (isChecked()) return 3;
  return 0;
}

QSize FlatPictureButton::sizeHint() const {
  // One tile plus a pixel on each side: a strip of 292 by 73 gives 75 by 75, the same as the size
  // without a strip.
  return strip_.isNull() ? QSize(75, 75) : QSize(strip_.width() / 4 + 2, strip_.height() + 2);
}

void FlatPictureButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (strip_.isNull() || strip_.width() < 4) return;
  const int width = strip_.width() / 4;
  const QRect source(StateIndex() * width, 0, width, strip_.height());
  // Centred as it is; a picture larger than the button is scaled down to fit.
  QSize size(width, strip_.height());
  if (size.width() > this->width() || size.height() > height()) {
    // A 100 by 50 tile on a 75 by 75 button becomes 75 by 37 and is drawn at x = 0, y = 19.
    size.scale(this->size(), Qt::KeepAspectRatio);
  }
  const QRect target(QPoint((this->width() - size.width()) / 2, (height() - size.height()) / 2),
                     size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(target, strip_, source);
  if (hasFocus()) {
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

MainWindow::MainWindow(ShellServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  if (!services_.ui) {
    ownUi_ = std::make_unique<QtUiServices>();
    services_.ui = ownUi_.get();
  }
  if (!services_.settings) {
    ownSettings_ = std::make_unique<MemorySettings>();
    services_.settings = ownSettings_.get();
  }
  if (!services_.desktop) {
    ownDesktop_ = std::make_unique<QtDesktop>();
    services_.desktop = ownDesktop_.get();
  }
  if (!services_.haveDrives) services_.haveDrives = [] { return false; };
  if (!services_.endProgram) services_.endProgram = [] { QCoreApplication::quit(); };

  // FormCreate
  setObjectName("Form1");
  CommandLineDone = false;
  setWindowTitle(ToQString(kMainCaption));
  setFixedSize(kClientWidth, kClientHeight);
  if (services_.associateFileTypes) services_.associateFileTypes();

  // Created before the buttons: later siblings lie on top, and this label covers the whole client
  // area.
  skinImage_ = new QLabel(this);
  skinImage_->setObjectName("SkinImage");
  skinImage_->setGeometry(0, 0, kClientWidth, kClientHeight);
  skinImage_->setScaledContents(true);
  skinImage_->setPixmap(QPixmap(kSkinPictures[0].builtIn));

  visualCueButton_ = AddButton("VisualCueBtn", kVisualCueName, {10, 135, 75, 75});
  fileSystemBuilderButton_ =
      AddButton("FileSystemBuilderBtn", kFileSystemBuilderName, {85, 135, 75, 75});
  cdExplorerButton_ = AddButton("CDExplorerBtn", kCDExplorerName, {160, 135, 75, 75});
  deviceInfoButton_ = AddButton("DeviceInfoBtn", kDeviceInformationName, {235, 135, 75, 75});
  aboutButton_ = AddButton("AboutBtn", kAboutName, {310, 135, 75, 75});
  exitButton_ = AddButton("ExitBtn", kExitName, {10, 210, 375, 25});
  for (int i = 1; i < static_cast<int>(kSkinPictures.size()); ++i) {
    SetPicture(i, QPixmap(kSkinPictures[i].builtIn));
  }

  connect(visualCueButton_, &QAbstractButton::clicked, this, &MainWindow::VisualCueClick);
  connect(fileSystemBuilderButton_, &QAbstractButton::clicked, this,
          &MainWindow::FileSystemBuilderBtnClick);
  connect(cdExplorerButton_, &QAbstractButton::clicked, this, &MainWindow::CDExplorerClick);
  connect(deviceInfoButton_, &QAbstractButton::clicked, this,
          &MainWindow::DeviceInformationButtonClick);
  connect(aboutButton_, &QAbstractButton::clicked, this, &MainWindow::AboutClick);
  connect(exitButton_, &QAbstractButton::clicked, this, &MainWindow::ExitClick);

  skinMenu_ = new QMenu(this);
  skinMenu_->setObjectName("SkinPopupMenu");
  skinMenuTitle_ = Named(skinMenu_->addAction(ToQString(kSkinMenuTitle)), "SkinMenu1");
  skinMenu_->addSeparator();
  skinNameItem_ = Named(skinMenu_->addAction(QString()), "SkinName");
  skinVersionItem_ = Named(skinMenu_->addAction(QString()), "SkinVersion");
  skinAuthorItem_ = Named(skinMenu_->addAction(QString()), "SkinAuthor");
  skinWebsiteItem_ = Named(skinMenu_->addAction(QString()), "SkinWebsite");
  resetSkinItem_ =
      Named(skinMenu_->addAction(ToQString(kRevertSkinCaption)), "ResettoDefaultSkin1");
  changeSkinItem_ = Named(skinMenu_->addAction(ToQString(kChangeSkinCaption)), "ChangeSkin");
  skinMenu_->addSeparator();
  virtualDiscItem_ =
      Named(skinMenu_->addAction(ToQString(kVirtualDiscMenuItem)), "VirtualDiscItem");
  virtualDiscItem_->setVisible(false);
  builtInDriveItem_ =
      Named(skinMenu_->addAction(ToQString(kBuiltInDriveOption)), "BuiltInDriveItem");
  builtInDriveItem_->setCheckable(true);
  builtInDriveItem_->setChecked(BuiltInDriveEnabled(*services_.settings));
  connect(virtualDiscItem_, &QAction::triggered, this, &MainWindow::VirtualDiscClick);
  // Qt does not send triggered from setChecked, as it does toggled, so BuiltInDriveClick can put
  // the mark back without calling itself.
  connect(builtInDriveItem_, &QAction::triggered, this, &MainWindow::BuiltInDriveClick);
  connect(skinWebsiteItem_, &QAction::triggered, this, &MainWindow::SkinWebsiteClick);
  connect(resetSkinItem_, &QAction::triggered, this, &MainWindow::ResetToDefaultSkinClick);
  connect(changeSkinItem_, &QAction::triggered, this, &MainWindow::ChangeSkinClick);
  skinImage_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(skinImage_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { skinMenu_->popup(skinImage_->mapToGlobal(at)); });

  // Needs the services, pictures, buttons and menu items above: it sets captions, and a stored
  // skin that fails to load opens an error box.
  SetupSkin();

  KeepPlacement(*this);
  InstallWindowKeys(*this, EscapeKey::kIgnored);
}

MainWindow::~MainWindow() = default;

FlatPictureButton* MainWindow::AddButton(const char* objectName, std::string_view name,
                                         const QRect& place) {
  auto* button = new FlatPictureButton(this);
  button->setObjectName(objectName);
  button->setGeometry(place);
  button->setToolTip(ToQString(name));
  // Tool tips stay 20 seconds.
  button->setToolTipDuration(20000);
  button->setAccessibleName(ToQString(name));
  return button;
}

QPixmap MainWindow::CurrentPicture(int index) const {
  if (index == 0) return skinImage_->pixmap();
  const FlatPictureButton* buttons[] = {visualCueButton_,  fileSystemBuilderButton_,
                                        cdExplorerButton_, deviceInfoButton_,
                                        aboutButton_,      exitButton_};
  return buttons[index - 1]->Glyph();
}

void MainWindow::SetPicture(int index, const QPixmap& picture) {
  if (index == 0) {
    skinImage_->setPixmap(picture);
    return;
  }
  FlatPictureButton* buttons[] = {visualCueButton_,  fileSystemBuilderButton_,
                                  cdExplorerButton_, deviceInfoButton_,
                                  aboutButton_,      exitButton_};
  buttons[index - 1]->SetGlyph(picture);
}

// The items hold copies of the text, so this must follow each change of skinInfo_ that should
// show.
void MainWindow::SetMenuCaptions() {
  skinNameItem_->setText(ToQString(std::string(kSkinNamePrefix) + skinInfo_.Name));
  skinVersionItem_->setText(ToQString(std::string(kSkinVersionPrefix) + skinInfo_.Version));
  skinAuthorItem_->setText(ToQString(std::string(kSkinAuthorPrefix) + skinInfo_.Author));
  skinWebsiteItem_->setText(ToQString(std::string(kSkinWebsitePrefix) + skinInfo_.Website));
  // Only an address that can be opened is offered.
  skinWebsiteItem_->setVisible(IsWebAddress(skinInfo_.Website));
}

// The default skin's information goes in first, so that it stands when no other skin is stored or
// the stored one fails. A failed skin is also replaced by "Default" in the settings, so the next
// start does not try it again.
void MainWindow::SetupSkin() {
  Settings& settings = *services_.settings;
  skinInfo_ = DefaultSkinInfo(
      settings.Read(kDefaultSkinAuthorKey).value_or(std::string(kDefaultSkinAuthor)),
      settings.Read(kDefaultSkinWebsiteKey).value_or(std::string(kDefaultSkinWebsite)));
  SetMenuCaptions();
  skinInfo_.SkinFile = settings.Read(kCurrentSkinKey).value_or(std::string(kNoCurrentSkin));
  // A missing key and a stored "nil" are treated alike: both become "Default", which is written
  // back.
  if (skinInfo_.SkinFile == kNoCurrentSkin) {
    skinInfo_.SkinFile = kDefaultSkinFile;
    settings.Write(kCurrentSkinKey, kDefaultSkinFile);
  }
  // LoadSkin gets a reference to skinInfo_.SkinFile itself, so it must leave that field alone
  // while it still needs the path.
  if (skinInfo_.SkinFile != kDefaultSkinFile && !LoadSkin(skinInfo_.SkinFile)) {
    skinInfo_.SkinFile = kDefaultSkinFile;
    settings.Write(kCurrentSkinKey, kDefaultSkinFile);
  }
}

// Returns true when all seven pictures were loaded and the path was handed to the settings. A file
// not found changes nothing; a failed picture brings back the former information, captions and
// pictures. In both cases the user has been told here, so callers need no box of their own.
bool MainWindow::LoadSkin(const std::string& path) {
  UiServices& ui = *services_.ui;
  const std::optional<std::filesystem::path> file = FindSkinFile(path);
  if (!file) {
    ui.Error(std::string(kSkinNotFoundStart) + path + std::string(kSkinNotFoundEnd));
    return false;
  }
  // A skin named without a folder is in the working folder, not in the root.
  std::string folder = file->has_parent_path() ? file->parent_path().string() : ".";
  if (folder.back() != '/') folder += '/';

  const TSkinInfo keptInfo = skinInfo_;
  std::array<QPixmap, kSkinPictures.size()> keptPictures;
  for (size_t i = 0; i < kSkinPictures.size(); ++i) keptPictures[i] = CurrentPicture(int(i));

  // An unreadable or oversized file reads as an empty one: every picture is then "NotFound".
  std::string text;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(*file, error);
  if (!error && size <= kMaxSkinFileSize) {
    std::ifstream in(*file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ReadSkinFileText(text, skinInfo_);
  SetMenuCaptions();

  // The loop goes on past a failure, so each bad picture gets its own box before the closing one.
  // Good pictures may have been set meanwhile, which is why all seven are put back.
  bool failed = false;
  for (size_t i = 0; i < kSkinPictures.size(); ++i) {
    const std::string& name = skinInfo_.*kSkinPictures[i].field;
    const std::optional<QPixmap> picture = LoadSkinPicture(
        folder + name, i == 0 ? SkinPictureKind::kBackground : SkinPictureKind::kButtonStrip);
    if (!picture) {
      ui.Error(std::string(kSkinPictures[i].errorText) + folder + name +
               std::string(kSkinPictureErrorEnd));
      failed = true;
      continue;
    }
    SetPicture(int(i), *picture);
  }
  if (failed) {
    ui.Error(std::string(kSkinFailedStart) + path + std::string(kSkinFailedEnd));
    skinInfo_ = keptInfo;
    for (size_t i = 0; i < kSkinPictures.size(); ++i) SetPicture(int(i), keptPictures[i]);
    SetMenuCaptions();
    return false;
  }
  // Written last, so a skin that failed is not remembered. "/skins/blue.kls" is stored as
  // "/skins/blue.Kls", which FindSkinFile matches to the real file again.
  services_.settings->Write(kCurrentSkinKey, StoredSkinPath(path));
  return true;
}

void MainWindow::ShowTool(QWidget* form, std::string_view name) {
  if (!form) {
    services_.ui->Information(ToolNotAvailableText(name));
    return;
  }
  // hide() sends no close event, so closeEvent does not end the program here. RunModal returns
  // when the tool is closed, and then this window comes back.
  hide();
  RunModal(form);
  show();
}

void MainWindow::SetToolWindows(const ToolWindows& windows) {
  tools_ = windows;
  virtualDiscItem_->setVisible(static_cast<bool>(tools_.virtualDisc));
}

void MainWindow::VirtualDiscClick() {
  if (!tools_.virtualDisc) return;
  hide();
  // The call has to last until its work is done, because the main window reappears right after it.
  tools_.virtualDisc(this);
  show();
}

// Qt has already changed the check mark when this runs, so it is turned back when the setting
// could not be stored, which a true result of SetBuiltInDriveEnabled tells.
void MainWindow::BuiltInDriveClick(bool checked) {
  if (SetBuiltInDriveEnabled(*services_.settings, checked)) {
    services_.ui->Error(kBuiltInDriveNotStoredText);
    builtInDriveItem_->setChecked(!checked);
    return;
  }
  services_.ui->Information(checked ? kBuiltInDriveOnText : kBuiltInDriveOffText);
}

void MainWindow::VisualCueClick() {
  ShowTool(tools_.visualCue, kVisualCueName);
}

void MainWindow::FileSystemBuilderBtnClick() {
  ShowTool(tools_.fileSystemBuilder, kFileSystemBuilderName);
}

// The drives are asked for at each click, and before the tool: without drives the user sees that
// box even when the tool is missing too.
void MainWindow::CDExplorerClick() {
  if (!services_.haveDrives()) {
    services_.ui->Error(kNoDrivesText);
    return;
  }
  ShowTool(tools_.cdExplorer, kCDExplorerName);
}

void MainWindow::DeviceInformationButtonClick() {
  if (!services_.haveDrives()) {
    services_.ui->Error(kNoDrivesText);
    return;
  }
  ShowTool(tools_.deviceInformation, kDeviceInformationName);
}

// Does not go through ShowTool, because this window stays visible and usable. raise() and
// activateWindow() bring forward an About window that is already open.
void MainWindow::AboutClick() {
  if (!tools_.about) {
    services_.ui->Information(ToolNotAvailableText(kAboutName));
    return;
  }
  tools_.about->show();
  tools_.about->raise();
  tools_.about->activateWindow();
}

// Takes the requests that do not end at the label, such as those the buttons pass up to their
// parent. The position is already in screen coordinates, unlike the one the label reports.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  skinMenu_->popup(event->globalPos());
  event->accept();
}

void MainWindow::ExitClick() {
  close();
}

// Closing the main window, by Exit or by its title bar, ends the program whatever else is open:
// About, which is not modal, would otherwise keep it running without its main window.
void MainWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) services_.endProgram();
}

void MainWindow::SkinWebsiteClick() {
  if (services_.desktop->OpenWebAddress(skinInfo_.Website)) {
    services_.ui->Error(WebAddressNotOpenedText(skinInfo_.Website));
  }
}

// Applied at once, as a chosen skin is: the built-in pictures and the default skin's captions.
void MainWindow::ResetToDefaultSkinClick() {
  Settings& settings = *services_.settings;
  // At the next start SetupSkin reads this name and loads no file.
  settings.Write(kCurrentSkinKey, kDefaultSkinFile);
  skinInfo_ = DefaultSkinInfo(
      settings.Read(kDefaultSkinAuthorKey).value_or(std::string(kDefaultSkinAuthor)),
      settings.Read(kDefaultSkinWebsiteKey).value_or(std::string(kDefaultSkinWebsite)));
  for (size_t i = 0; i < kSkinPictures.size(); ++i) {
    SetPicture(int(i), QPixmap(kSkinPictures[i].builtIn));
  }
  SetMenuCaptions();
}

void MainWindow::ChangeSkinClick() {
  FilePrompt prompt;
  prompt.title = kSkinOpenTitle;
  prompt.filter = kSkinOpenFilter;
  // Without a path the skin stays as it is. LoadSkin's result can be dropped, since it shows its
  // own boxes and restores the old skin.
  if (const std::optional<std::string> path = services_.ui->PromptOpenFile(prompt)) {
    LoadSkin(*path);
  }
}

}  // namespace kl
