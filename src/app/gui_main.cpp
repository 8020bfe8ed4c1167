#include <QApplication>

#include "shell/ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestralune");
  QApplication::setApplicationVersion(KL_VERSION_TEXT);
  kl::TForm1 form1;
  form1.show();
  return QApplication::exec();
}
