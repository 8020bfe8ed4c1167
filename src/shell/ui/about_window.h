// The About window: the logo, the credits and a button to the product's web site. It is not
// modal; the main window stays usable beside it.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/desktop.h"
#include "platform/ui_services.h"
#include "shell/ui/main_window.h"

namespace kl {

class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 254;
  static constexpr int kClientHeight = 328;

  // `homePage` is the product's web address (a setting), none when it is no web address;
  // `desktop` and `ui`, which tells of an address not opened, must outlive the window.
  AboutWindow(Desktop& desktop, UiServices& ui, std::string homePage, QWidget* parent = nullptr);

 public slots:
  void HomePageButtonClick();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The credits' least size: every line whole at the current font.
  void FitCredits();

  Desktop& desktop_;
  UiServices& ui_;
  std::string homePage_;

  QLabel* logo_ = nullptr;
  QPlainTextEdit* credits_ = nullptr;
  FlatPictureButton* homePageButton_ = nullptr;
};

}  // namespace kl
