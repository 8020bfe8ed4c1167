// The main window: a picture with five tool buttons and Exit. Closing it ends the program.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace kl {

// A flat button that is nothing but its picture: darker while pressed, greyed when disabled.
class FlatPictureButton : public QAbstractButton {
 public:
  explicit FlatPictureButton(QWidget* parent = nullptr);
  void SetGlyph(const QPixmap& glyph);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap glyph_;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 395;
  static constexpr int kClientHeight = 245;

  explicit TForm1(QWidget* parent = nullptr);

  // Set once the file named on the command line has been handled, so that showing the window
  // again does not import it a second time.
  bool CommandLineDone = false;

  QLabel* SkinImage = nullptr;
  FlatPictureButton* VisualCueBtn = nullptr;
  FlatPictureButton* FileSystemBuilderBtn = nullptr;
  FlatPictureButton* CDExplorerBtn = nullptr;
  FlatPictureButton* DeviceInfoBtn = nullptr;
  FlatPictureButton* AboutBtn = nullptr;
  FlatPictureButton* ExitBtn = nullptr;

 public slots:
  void VisualCueClick();
  void FileSystemBuilderBtnClick();
  void CDExplorerClick();
  void DeviceInformationButtonClick();
  void AboutClick();
  void ExitClick();

 private:
  FlatPictureButton* AddButton(const char* objectName, std::string_view name, const QRect& place,
                               const QColor& colour);
};

}  // namespace kl
