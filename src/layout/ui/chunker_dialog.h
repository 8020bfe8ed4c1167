// "Track Extraction Options": the sector sizes and audio file type the bin chunker writes the
// selected tracks with. The BinChunker keeps the options and runs the extraction.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kl {

class BinChunker;

class ChunkerDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 400;
  static constexpr int kClientHeight = 140;

  // The chunker must outlive the dialog.
  explicit ChunkerDialog(BinChunker& chunker, QWidget* parent = nullptr);

  BinChunker& Chunker() { return chunker_; }

 public slots:
  void OKButtonClick();
  void CancelButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  BinChunker& chunker_;

  QGroupBox* dataGroup_ = nullptr;
  QLabel* mode1Label_ = nullptr;
  QComboBox* mode1ComboBox_ = nullptr;
  QLabel* mode2Label_ = nullptr;
  QComboBox* mode2ComboBox_ = nullptr;
  QGroupBox* audioGroup_ = nullptr;
  QLabel* audioLabel_ = nullptr;
  QComboBox* audioComboBox_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace kl
