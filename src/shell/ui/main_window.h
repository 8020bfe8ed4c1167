// The main window: a skinned picture with five tool buttons and Exit, and the menu on its
// background (the skin, the Virtual Disc window and the program's options). Closing it ends
// the program.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include "platform/desktop.h"
#include "platform/mounted_disc.h"
#include "platform/settings.h"
#include "platform/ui_services.h"
#include "shell/skin_file.h"

namespace kl {

// A flat button that is nothing but its picture: a strip of four images side by side (normal,
// disabled, pressed, held down), the one of its state drawn in the middle of the button.
class FlatPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit FlatPictureButton(QWidget* parent = nullptr);
  void SetGlyph(const QPixmap& strip);
  const QPixmap& Glyph() const { return strip_; }
  // 0 normal, 1 disabled, 2 pressed, 3 held down.
  int StateIndex() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap strip_;
};

// What the main window works with. Null members fall back to: boxes through Qt, settings in
// memory, the desktop through Qt, no drives, and QCoreApplication::quit to end the program.
struct ShellServices {
  UiServices* ui = nullptr;
  Settings* settings = nullptr;
  Desktop* desktop = nullptr;
  std::function<bool()> haveDrives;
  std::function<void()> endProgram;
  // Associates cue sheets and ISO images with the program; failures are not reported.
  std::function<void()> associateFileTypes;
  // Offers to unmount the disc of a recorder the desktop has mounted when a burn cannot claim
  // it; none, and such a recorder is refused as busy.
  UnmountOfferFn offerUnmount;
};

// The tool windows, created after the main window; a null one is a window this build does not
// have yet, and its button says so.
struct ToolWindows {
  QWidget* visualCue = nullptr;
  QWidget* cdExplorer = nullptr;
  QWidget* deviceInformation = nullptr;
  QWidget* about = nullptr;
  QWidget* fileSystemBuilder = nullptr;
  // The Virtual Disc window, opened over `owner`; without it the skin menu does not offer it.
  std::function<void(QWidget* owner)> virtualDisc;
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 395;
  static constexpr int kClientHeight = 245;

  explicit MainWindow(ShellServices services = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  void SetToolWindows(const ToolWindows& windows);

  // Set once the file named on the command line has been handled, so that showing the window
  // again does not import it a second time.
  bool CommandLineDone = false;

  const TSkinInfo& SkinInfo() const { return skinInfo_; }
  // True on success (the skin's own convention: this operation reports success).
  bool LoadSkin(const std::string& path);

 public slots:
  void VisualCueClick();
  void FileSystemBuilderBtnClick();
  void CDExplorerClick();
  void DeviceInformationButtonClick();
  void AboutClick();
  void ExitClick();
  void SkinWebsiteClick();
  void ResetToDefaultSkinClick();
  void ChangeSkinClick();
  void VirtualDiscClick();
  // The option of the built-in virtual recorder, stored for the next start.
  void BuiltInDriveClick(bool checked);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The skin menu from the keyboard (Shift+F10, the menu key) as from a right click.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  FlatPictureButton* AddButton(const char* objectName, std::string_view name, const QRect& place);
  void SetupSkin();
  void SetMenuCaptions();
  QPixmap CurrentPicture(int index) const;
  void SetPicture(int index, const QPixmap& picture);
  // Hides the main window while `form` is shown modally; a window not built yet gets a box.
  void ShowTool(QWidget* form, std::string_view name);

  std::unique_ptr<UiServices> ownUi_;
  std::unique_ptr<Settings> ownSettings_;
  std::unique_ptr<Desktop> ownDesktop_;
  ShellServices services_;
  ToolWindows tools_;
  TSkinInfo skinInfo_;

  QLabel* skinImage_ = nullptr;
  FlatPictureButton* visualCueButton_ = nullptr;
  FlatPictureButton* fileSystemBuilderButton_ = nullptr;
  FlatPictureButton* cdExplorerButton_ = nullptr;
  FlatPictureButton* deviceInfoButton_ = nullptr;
  FlatPictureButton* aboutButton_ = nullptr;
  FlatPictureButton* exitButton_ = nullptr;

  QMenu* skinMenu_ = nullptr;
  QAction* skinMenuTitle_ = nullptr;
  QAction* skinNameItem_ = nullptr;
  QAction* skinVersionItem_ = nullptr;
  QAction* skinAuthorItem_ = nullptr;
  QAction* skinWebsiteItem_ = nullptr;
  QAction* resetSkinItem_ = nullptr;
  QAction* changeSkinItem_ = nullptr;
  QAction* virtualDiscItem_ = nullptr;
  QAction* builtInDriveItem_ = nullptr;
};

}  // namespace kl
