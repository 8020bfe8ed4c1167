/*
 * Adds a stored-size box, the image file's name and the sector's byte position to the sector
 * browser window. The constructor makes the source, the browser over it and the widgets, and
 * attaches the browser last. A newly chosen size goes to the browser, and the window is then
 * refreshed from the browser's state.
 */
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
  sectorSizeComboBox_ = Named(new QComboBox(this), "SecSizeComboBox");
  for (int size : kBrowserSectorSizes) sectorSizeComboBox_->addItem(QString::number(size), size);
  AddBeforeMode(sectorSizeComboBox_);
  imageFileLabel_ =
      Named(new QLabel(ToQString(kImageFilePrefix) + QString::fromStdString(track.FileName), this),
            "ImageFileLabel");
  imageFileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  filePositionCaption_ = Named(new QLabel(ToQString(kFilePositionLabel), this), "FilePosition");
  filePositionLabel_ = Named(new QLabel(this), "FilePositionLabel");

  auto* imageRow = new QHBoxLayout;
  imageRow->addWidget(imageFileLabel_, 1);
  AddRow(imageRow);
  auto* positionRow = new QHBoxLayout;
  positionRow->addWidget(filePositionCaption_);
  positionRow->addWidget(filePositionLabel_);
  positionRow->addStretch();
  AddRow(positionRow);

  // Connected after the box is filled, because adding the first item already changes the current
  // index.
  connect(sectorSizeComboBox_, &QComboBox::currentIndexChanged, this,
          &FileSectorBrowserWindow::SecSizeComboBoxChange);
  // Attach calls ShowState and through it ShowOwnState, which uses the widgets made above.
  Attach(*browser_);
}

// Defined here, where FileSectorSource and SectorBrowser are complete types, as unique_ptr needs
// in order to delete them.
FileSectorBrowserWindow::~FileSectorBrowserWindow() = default;

void FileSectorBrowserWindow::ShowOwnState() {
  // Without the blocker, setting the index could run SecSizeComboBoxChange and read the sector
  // again.
  const QSignalBlocker size(sectorSizeComboBox_);
  sectorSizeComboBox_->setCurrentIndex(sectorSizeComboBox_->findData(browser_->Size()));
  const auto position = browser_->FilePosition();
  filePositionLabel_->setText(position ? QString::number(*position) : QString());
}

void FileSectorBrowserWindow::SecSizeComboBoxChange(int index) {
  browser_->ChangeSize(sectorSizeComboBox_->itemData(index).toInt());
  ShowState();
}

}  // namespace kl
