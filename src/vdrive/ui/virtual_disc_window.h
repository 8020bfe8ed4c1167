// The Virtual Disc window: the disc in a virtual drive, shown and changed with the mouse. A thin
// face of the VirtualDisc model, which the command line's vdisc commands use as well.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/desktop.h"
#include "platform/ui_services.h"
#include "vdrive/virtual_disc.h"

namespace kl {

// One drive the window offers: its name in the lists and its disc.
struct VirtualDiscEntry {
  std::string name;
  VirtualDisc disc;
};

class VirtualDiscWindow : public QDialog {
  Q_OBJECT

 public:
  // `ui` and `desktop` must outlive the window; `drives` holds at least one entry.
  VirtualDiscWindow(UiServices& ui, Desktop& desktop, std::vector<VirtualDiscEntry> drives,
                    QWidget* parent = nullptr);

  VirtualDisc& Current();

 public slots:
  // Shows what is in the chosen drive now.
  void Refresh();
  void InsertBlankClick();
  void InsertImageClick();
  void ExportClick();
  void OpenFolderClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The result of a change: its line under the contents, or its box when it failed.
  void Done(const VirtualDiscOutcome& outcome);

  UiServices& ui_;
  Desktop& desktop_;
  std::vector<VirtualDiscEntry> drives_;

  QComboBox* driveComboBox_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QPlainTextEdit* contents_ = nullptr;
  QComboBox* minutesComboBox_ = nullptr;
  QLabel* resultLabel_ = nullptr;
};

}  // namespace kl
