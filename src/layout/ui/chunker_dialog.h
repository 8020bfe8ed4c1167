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

  QGroupBox* GroupBox1 = nullptr;
  QLabel* Mode1Label = nullptr;
  QComboBox* Mode1ComboBox = nullptr;
  QLabel* Mode2Label = nullptr;
  QComboBox* Mode2ComboBox = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* AudioLabel = nullptr;
  QComboBox* AudioComboBox = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  void OKButtonClick();
  void CancelButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  BinChunker& chunker_;
};

}  // namespace kl
