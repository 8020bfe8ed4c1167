#include <QApplication>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/qt_ui_services.h"
#include "scsi/device_layer.h"
#include "shell/ui/main_window.h"
#include "vdrive/emulated_adapter.h"

namespace {

// The desktop program takes the command line's --virtual-drive DIR (repeatable) and, after
// them, an optional file to import into the layout.
struct GuiArguments {
  std::vector<std::filesystem::path> virtualDrives;
  QStringList files;
};

GuiArguments ParseArguments(const QStringList& args) {
  GuiArguments parsed;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == "--virtual-drive" && i + 1 < args.size()) {
      parsed.virtualDrives.emplace_back(args[++i].toStdString());
    } else if (arg.startsWith("--virtual-drive=")) {
      parsed.virtualDrives.emplace_back(arg.mid(16).toStdString());
    } else {
      parsed.files << arg;
    }
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestralune");
  QApplication::setApplicationVersion(KL_VERSION_TEXT);
  const GuiArguments args = ParseArguments(QApplication::arguments());

  // The drives are found before any window exists, so the layer's boxes come first.
  kl::QtUiServices ui;
  kl::SystemClock clock;
  std::unique_ptr<kl::ScsiTransport> emulated;
  if (!args.virtualDrives.empty()) {
    std::string error;
    emulated = kl::MakeEmulatedAdapter(args.virtualDrives, &error);
    if (!emulated) ui.Error(error);
  }
  const std::unique_ptr<kl::DeviceLayer> devices =
      kl::StartDeviceLayer(ui, clock, std::move(emulated));

  kl::TForm1 form1;
  form1.show();
  return QApplication::exec();
}
