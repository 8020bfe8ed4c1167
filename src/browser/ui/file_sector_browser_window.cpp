#include "browser/ui/file_sector_browser_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "browser/browser_mode.h"
#include "browser/browser_texts.h"
#include "browser/file_sector_source.h"
#include "browser/sector_browser.h"
#include "platform/ui/qt_text.h"

namespace kl {

FileSectorBrowserWindow::FileSectorBrowserWindow(UiServices& ui, const TTrackImageData& track,
                                                 QWidget* parent)
    : SectorBrowserWindow(ui, "FileSectorBrowserForm", parent),
      source_(std::make_unique<FileSectorSource>(track.FileName, track.StartOffset)),
      browser_(
          std::make_unique<SectorBrowser>(*source_, InitialBrowserSectorSize(track.SourceBPS))) {
  SecSizeComboBox = Named(new QComboBox(this), "SecSizeComboBox");
  for (int size : kBrowserSectorSizes) SecSizeComboBox->addItem(QString::number(size), size);
  AddBeforeMode(SecSizeComboBox);
  ImageFileLabel =
      Named(new QLabel(ToQString(kImageFilePrefix) + QString::fromStdString(track.FileName), this),
            "ImageFileLabel");
  ImageFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FilePosition = Named(new QLabel(ToQString(kFilePositionLabel), this), "FilePosition");
  FilePositionLabel = Named(new QLabel(this), "FilePositionLabel");

  auto* imageRow = new QHBoxLayout;
  imageRow->addWidget(ImageFileLabel, 1);
  AddRow(imageRow);
  auto* positionRow = new QHBoxLayout;
  positionRow->addWidget(FilePosition);
  positionRow->addWidget(FilePositionLabel);
  positionRow->addStretch();
  AddRow(positionRow);

  connect(SecSizeComboBox, &QComboBox::currentIndexChanged, this,
          &FileSectorBrowserWindow::SecSizeComboBoxChange);
  Attach(*browser_);
}

FileSectorBrowserWindow::~FileSectorBrowserWindow() = default;

void FileSectorBrowserWindow::ShowOwnState() {
  const QSignalBlocker size(SecSizeComboBox);
  SecSizeComboBox->setCurrentIndex(SecSizeComboBox->findData(browser_->Size()));
  const auto position = browser_->FilePosition();
  FilePositionLabel->setText(position ? QString::number(*position) : QString());
}

void FileSectorBrowserWindow::SecSizeComboBoxChange(int index) {
  browser_->ChangeSize(SecSizeComboBox->itemData(index).toInt());
  ShowState();
}

}  // namespace kl
