/*
 * Builds the window's track list on top of the shared sector window. The constructor creates the
 * browser, fills the list from its entry texts and then attaches the browser to the base class.
 * Choosing an entry moves the browser and redraws through ShowState, which sets the list back to
 * the entry the browser reports. OpenTrackBrowser makes the window, closing those its owner
 * already has.
 */
#include "browser/ui/track_browser_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include <string>
#include <utility>

#include "browser/browser_texts.h"
#include "platform/ui/qt_text.h"
#include "scsi/drive_data.h"

namespace kl {

TrackBrowserWindow::TrackBrowserWindow(UiServices& ui, const ScsiContext& scsi,
                                       const TDriveData& drive,
                                       std::vector<TrackBrowserEntry> entries, size_t row,
                                       QWidget* parent)
    : SectorBrowserWindow(ui, "TrackBrowserForm", parent),
      track_(std::make_unique<TrackBrowser>(scsi, ui, drive.HaId, drive.Target, std::move(entries),
                                            row)) {
  changeTrackLabel_ = Named(new QLabel(ToQString(kChangeTrackLabel), this), "ChangeTrackLabel");
  changeTrackComboBox_ = Named(new QComboBox(this), "ChangeTrackComboBox");
  changeTrackLabel_->setBuddy(changeTrackComboBox_);
  for (const std::string& text : track_->EntryTexts())
    changeTrackComboBox_->addItem(QString::fromStdString(text));
  changeTrackComboBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* trackRow = new QHBoxLayout;
  trackRow->addWidget(changeTrackLabel_);
  trackRow->addWidget(changeTrackComboBox_);
  trackRow->addStretch();
  AddRow(trackRow);

  // Chosen, not merely changed: choosing the shown track again goes back to its start.
  connect(changeTrackComboBox_, &QComboBox::activated, this,
          &TrackBrowserWindow::ChangeTrackComboBoxChange);
  // Comes last because ShowOwnState uses both track_ and the combo box, so they must exist before
  // the base class can show anything.
  Attach(track_->Browser());
}

TrackBrowserWindow::~TrackBrowserWindow() = default;

void TrackBrowserWindow::ShowOwnState() {
  const QSignalBlocker list(changeTrackComboBox_);
  // An empty list selects nothing (-1) and the browser is not asked for an entry then.
  changeTrackComboBox_->setCurrentIndex(
      track_->Entries().empty() ? -1 : static_cast<int>(track_->SelectedEntry()));
}

void TrackBrowserWindow::ChangeTrackComboBoxChange(int index) {
  // Without this check -1 would become a huge index in the cast to size_t.
  if (index < 0) return;
  track_->ChangeTrack(static_cast<size_t>(index));
  ShowState();
}

TrackBrowserWindow* OpenTrackBrowser(UiServices& ui, const ScsiContext& scsi,
                                     const TDriveData& drive,
                                     const std::vector<TrackBrowserEntry>& entries, size_t row,
                                     QWidget* owner) {
  // One browser per owner: a second double click fills it anew rather than stacking windows
  // that read the same drive.
  if (owner != nullptr) {
    // findChildren returns a list of its own, and a window with WA_DeleteOnClose is deleted later
    // from the event loop, so closing inside the loop is sound.
    for (TrackBrowserWindow* previous : owner->findChildren<TrackBrowserWindow*>()) {
      previous->close();
    }
  }
  auto* browser = new TrackBrowserWindow(ui, scsi, drive, entries, row, owner);
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->setModal(false);
  browser->show();
  return browser;
}

}  // namespace kl
