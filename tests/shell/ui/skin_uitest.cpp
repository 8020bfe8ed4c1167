// The skins of the main window, with scripted boxes and prompts.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>

#include "platform/desktop.h"
#include "platform/settings.h"
#include "shell/ui/main_window.h"
#include "support/recording_desktop.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/find_widget.h"

using namespace kl;
namespace fs = std::filesystem;

namespace {

// Climbs two levels from the fixtures folder, so tests/fixtures leads to skins beside tests. A
// folder given in KL_FIXTURES must lie at the same depth.
fs::path ShippedSkins() {
  const char* fixtures = std::getenv("KL_FIXTURES");
  return fs::path(fixtures ? fixtures : "tests/fixtures") / ".." / ".." / "skins";
}

// A copy of the light skin under `dir`, its skin file named `name`, with `edit` applied to it.
std::string MakeSkin(const test::TempDir& dir, const std::string& name,
                     const std::function<void(std::string&)>& edit = {}) {
  for (const auto& entry : fs::directory_iterator(ShippedSkins() / "light")) {
    // The pictures keep their names because the skin file refers to them. The skin file itself is
    // left out here and written below under the requested name.
    if (entry.path().extension() != ".KLS") {
      // Lets a test make several skins in the same folder, as SkinWebsite does.
      fs::copy_file(entry.path(), dir.Path() / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  std::ifstream in(ShippedSkins() / "light" / "Light.KLS");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (edit) edit(text);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // path is returned.
  std::ofstream(dir / name) << text;
  return dir / name;
}

// Changes the first occurrence only. If `from` is missing, find gives npos and replace throws
// std::out_of_range, so an edit that no longer fits the shipped skin cannot pass unnoticed.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
}

// The test doubles a window works with. ShellServices gets pointers to the members and a lambda
// that captures this, so a Fixture must stay in place and outlive its windows. Two windows built
// on one Fixture share its settings, which is how a restart is played.
struct Fixture {
  ScriptedUiServices ui;
  MemorySettings settings;
  RecordingDesktop desktop;
  int ended = 0;
  ShellServices Services() {
    ShellServices services;
    services.ui = &ui;
    services.settings = &settings;
    services.desktop = &desktop;
    // Only counts, so a test can go on after Exit and check how often the end was asked for.
    services.endProgram = [this] { ++ended; };
    return services;
  }
};

// What the user sees of the skin: the seven pictures and the menu captions.
struct Look {
  // The main picture comes first, then the six buttons in the order LookOf names them.
  std::vector<QImage> pictures;
  QStringList captions;
  bool operator==(const Look&) const = default;
};

Look LookOf(const MainWindow& form) {
  Look look;
  look.pictures.push_back(test::Find<QLabel>(form, "SkinImage")->pixmap().toImage());
  for (const char* name : {"VisualCueBtn", "FileSystemBuilderBtn", "CDExplorerBtn", "DeviceInfoBtn",
                           "AboutBtn", "ExitBtn"}) {
    look.pictures.push_back(test::Find<FlatPictureButton>(form, name)->Glyph().toImage());
  }
  // Separators appear as empty captions, and hidden items are listed too, so the captions do not
  // tell whether an item is visible.
  for (const QAction* action : test::Find<QMenu>(form, "SkinPopupMenu")->actions()) {
    look.captions << action->text();
  }
  return look;
}

// A command of the skin menu, chosen as the user chooses it.
void Choose(const MainWindow& form, const char* item) {
  // Needs no open popup. The tests look at the outcome right after this call, so a command must
  // have done its work when trigger() returns.
  test::Find<QAction>(form, item)->trigger();
}

}  // namespace

class SkinTest : public QObject {
  Q_OBJECT

 private slots:
  void FirstStartUsesTheBuiltInSkin() {
    Fixture f;
    MainWindow form(f.Services());
    // The settings start empty, so this value was written while the window was being built.
    QCOMPARE(f.settings.Read("CurrentSkin").value_or(""), std::string("Default"));
    QVERIFY(f.ui.Boxes().empty());
    QCOMPARE(form.SkinInfo().SkinFile, std::string("Default"));
    QCOMPARE(form.SkinInfo().Name, std::string("ZAZ (Default Skin)"));
    const QStringList captions = LookOf(form).captions;
    // The caption "&Website: " ends after the blank because the built-in skin has no address;
    // SkinWebsite checks that the item is hidden then.
    const QStringList expected{"Skin Menu",
                               "",
                               "Name: ZAZ (Default Skin)",
                               "Version: 1.2",
                               "Author: The Kestralune developers",
                               "&Website: ",
                               "Revert to &Default Skin",
                               "&Change Skin",
                               "",
                               "Virtual Disc...",
                               "Virtual CD-R When No Drive Is Found"};
    QCOMPARE(captions, expected);
    // Each button shows a strip of four different states, and no two tools look alike.
    QSet<QByteArray> seen;
    const std::vector<QImage> pictures = LookOf(form).pictures;
    // Starts at 1 because picture 0 is the main picture, which is not a strip.
    for (size_t i = 1; i < pictures.size(); ++i) {
      const QImage& strip = pictures[i];
      QVERIFY(!strip.isNull());
      QCOMPARE(strip.width() % 4, 0);
      const int w = strip.width() / 4;
      // Compares each pair of states once, 4 * 3 / 2 = 6 comparisons per strip.
      for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
          QVERIFY(strip.copy(a * w, 0, w, strip.height()) !=
                  strip.copy(b * w, 0, w, strip.height()));
        }
      }
      // The first quarter of the strip stands for the button when strips are compared with each
      // other.
      const QImage normal = strip.copy(0, 0, w, strip.height());
      // QByteArray copies the pixels here, so the set does not depend on `normal`, which ends with
      // this pass of the loop.
      seen.insert(
          QByteArray(reinterpret_cast<const char*>(normal.constBits()), normal.sizeInBytes()));
    }
    // A set drops duplicates, so six entries mean that all six buttons differ.
    QCOMPARE(seen.size(), 6);
  }

  void MissingSkinAtStartFallsBackToDefault() {
    Fixture f;
    f.settings.Write("CurrentSkin", "/nowhere/Gone.Kls");
    MainWindow form(f.Services());
    const std::vector<std::string> expected{
        "Error loading skin!  Unable to find /nowhere/Gone.Kls!\r"
        "Press OK to continue with the previous skin."};
    QCOMPARE(f.ui.BoxTexts(), expected);
    QCOMPARE(f.ui.Boxes()[0].kind, BoxKind::kError);
    // The fallback is stored as well, so the missing path is not tried again at the next start.
    QCOMPARE(f.settings.Read("CurrentSkin").value_or(""), std::string("Default"));
    QCOMPARE(form.SkinInfo().SkinFile, std::string("Default"));
  }

  void ThirdButtonMissingRestoresEverything() {
    Fixture f;
    MainWindow form(f.Services());
    // Taken before the load, as the state that the failed load must leave behind.
    const Look before = LookOf(form);
    const TSkinInfo info = form.SkinInfo();
    test::TempDir dir;
    const std::string path = MakeSkin(dir, "Broken.KLS", [](std::string& text) {
      Replace(text, "CDExplorerBtn=explorer.png", "CDExplorerBtn=gone.png");
    });
    QVERIFY(!form.LoadSkin(path));
    const std::string folder = dir.Path().string() + "/";
    // Two boxes are expected, first the picture that failed with its full path, then the summary
    // naming the skin file.
    const std::vector<std::string> expected{
        "Error loading CD Explorer Button skin!\r(" + folder + "gone.png)",
        "Error loading skin!\rPlease check the " + path +
            " file for errors!\rPrevious skin will be restored."};
    QCOMPARE(f.ui.BoxTexts(), expected);
    // Compares all pictures and captions, not just the button that failed, since a half-applied
    // skin would show elsewhere.
    QVERIFY(LookOf(form) == before);
    QVERIFY(form.SkinInfo() == info);
    // A failed load must not change which skin the next start uses.
    QCOMPARE(f.settings.Read("CurrentSkin").value_or(""), std::string("Default"));
  }

  // Untrusted pictures: a corrupt JPEG, a picture wider than the bound and a strip that is not
  // four images are refused with their boxes, and the program goes on.
  void BadPicturesAreRefused() {
    Fixture f;
    MainWindow form(f.Services());
    test::TempDir dir;
    const std::string path = MakeSkin(dir, "Bad.KLS", [](std::string& text) {
      Replace(text, "MainSkin=main.png", "MainSkin=broken.jpg");
      Replace(text, "ExitBtn=exit.png", "ExitBtn=odd.png");
      Replace(text, "AboutBtn=about.png", "AboutBtn=wide.png");
    });
    // Four equal images, but wider than any skin picture may be.
    QImage wide(8200, 1, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    QVERIFY(wide.save(QString::fromStdString(dir / "wide.png")));
    // Begins with the JPEG start marker and a JFIF header, so the file looks like a JPEG at first;
    // the filler that follows is no valid picture data.
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    jpeg.resize(300, 0x33);
    test::WriteFile(dir / "broken.jpg", jpeg);
    // The width is 373 * 4 + 1 = 1493, which leaves a remainder of 1 when divided by four. The
    // wide strip, in contrast, divides evenly into 4 * 2050, so only the width bound refuses it.
    QVERIFY(QImage(373 * 4 + 1, 23, QImage::Format_RGB32)
                .save(QString::fromStdString(dir / "odd.png")));
    QVERIFY(!form.LoadSkin(path));
    const std::vector<std::string> texts = f.ui.BoxTexts();
    // Three pictures and the closing summary. Loading therefore goes on after a bad picture, so
    // the user hears of all of them in one attempt.
    QCOMPARE(texts.size(), size_t(4));
    QVERIFY(texts[0].starts_with("Error loading main skin!\r("));
    QVERIFY(texts[1].starts_with("Error loading About Button skin!\r("));
    QVERIFY(texts[2].starts_with("Error loading Exit Button skin!\r("));
  }

  void ChosenSkinLoadsAndIsStoredAsKls() {
    Fixture f;
    test::TempDir dir;
    const std::string path = MakeSkin(dir, "Light.KLS", [](std::string& text) {
      // Any KLVersion, or none at all, loads the same way.
      Replace(text, "KLVersion=1.0\n", "");
    });
    {
      MainWindow form(f.Services());
      const Look before = LookOf(form);
      // Queued before the command runs, because the answer must be ready when the prompt asks for
      // a file.
      f.ui.QueueFiles({path});
      Choose(form, "ChangeSkin");
      QCOMPARE(f.ui.Prompts().size(), size_t(1));
      QCOMPARE(f.ui.Prompts()[0].prompt.title, std::string("Open "));
      QCOMPARE(f.ui.Prompts()[0].prompt.filter, std::string("*.KLS"));
      QVERIFY(f.ui.Boxes().empty());
      QVERIFY(!(LookOf(form) == before));
      QCOMPARE(form.SkinInfo().Name, std::string("Light"));
      // The version line was removed above, so the parser's default appears, and the skin is still
      // accepted.
      QCOMPARE(form.SkinInfo().KLVersion, std::string("NoKLVersionFound"));
      // Loading a skin in a running window leaves SkinFile as it was. The new path goes to the
      // settings only and reaches SkinFile at the next start, as checked below.
      QCOMPARE(form.SkinInfo().SkinFile, std::string("Default"));
      // The file on disk is Light.KLS, but the stored path has its extension rewritten to ".Kls".
      QCOMPARE(f.settings.Read("CurrentSkin").value_or(""), (dir / "Light.Kls"));
    }
    // The next start finds Light.KLS through the stored Light.Kls.
    MainWindow again(f.Services());
    QVERIFY(f.ui.Boxes().empty());
    QCOMPARE(again.SkinInfo().Name, std::string("Light"));
    QCOMPARE(again.SkinInfo().SkinFile, dir / "Light.Kls");
  }

  // The Website item is there for a skin with a web address only, and an address no browser
  // opens is said in a box.
  void SkinWebsite() {
    Fixture f;
    test::TempDir dir;
    MainWindow form(f.Services());
    // The pointer is kept across the loads below, so loading a skin must update this menu action
    // and not replace it with a new one.
    QAction* website = test::Find<QAction>(form, "SkinWebsite");
    QVERIFY(!website->isVisible());
    QVERIFY(form.LoadSkin(MakeSkin(dir, "Light.KLS")));
    QVERIFY(!website->isVisible());
    // Puts the Website line at the end of the section before [Filenames]. Placed after that
    // header, the key would be outside its section and not be read.
    QVERIFY(form.LoadSkin(MakeSkin(dir, "Site.KLS", [](std::string& text) {
      Replace(text, "[Filenames]", "Website=https://skins.invalid/site\n[Filenames]");
    })));
    QVERIFY(website->isVisible());
    Choose(form, "SkinWebsite");
    QCOMPARE(f.desktop.opened, std::vector<std::string>{"https://skins.invalid/site"});
    QVERIFY(f.ui.Boxes().empty());
    // From here on the desktop double reports that no browser could open the address.
    f.desktop.noBrowser = true;
    Choose(form, "SkinWebsite");
    QCOMPARE(f.ui.BoxTexts(),
             std::vector<std::string>{WebAddressNotOpenedText("https://skins.invalid/site")});
  }

  // Revert applies the built-in skin at once, as Change Skin applies another, and the program
  // goes on.
  void RevertAppliesTheDefaultAtOnce() {
    Fixture f;
    test::TempDir dir;
    const std::string path = MakeSkin(dir, "Light.KLS");
    MainWindow form(f.Services());
    // Taken before another skin is loaded, to compare with the look after the revert.
    const Look builtIn = LookOf(form);
    QVERIFY(form.LoadSkin(path));
    QVERIFY(!(LookOf(form) == builtIn));
    Choose(form, "ResettoDefaultSkin1");
    QCOMPARE(f.settings.Read("CurrentSkin").value_or(""), std::string("Default"));
    QVERIFY(LookOf(form) == builtIn);
    QCOMPARE(form.SkinInfo().Name, std::string("ZAZ (Default Skin)"));
    QVERIFY(f.ui.Boxes().empty());
    // Reverting must not ask for the program to end.
    QCOMPARE(f.ended, 0);
  }

  // Exit ends the program even with the About window open beside the main window.
  void ExitEndsTheProgramWithAboutOpen() {
    Fixture f;
    MainWindow form(f.Services());
    // Has no parent, so it is a top-level window of its own and does not close with the main
    // window.
    QWidget about;
    ToolWindows tools;
    tools.about = &about;
    form.SetToolWindows(tools);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(test::Find<QAbstractButton>(form, "AboutBtn"), Qt::LeftButton);
    QVERIFY(about.isVisible());
    QTest::mouseClick(test::Find<QAbstractButton>(form, "ExitBtn"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // With About still open, the main window is not the last one, so Qt's own rule of quitting
    // after the last window closes would not apply. Exit has to ask for the end itself, and
    // exactly once.
    QCOMPARE(f.ended, 1);
  }
};

QTEST_MAIN(SkinTest)
#include "skin_uitest.moc"
