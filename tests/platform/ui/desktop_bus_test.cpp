// The desktop program on a session bus of its own (dbus-run-session): the notification at the
// end of an operation and the taskbar progress, as a notification daemon and a dock receive
// them. The program re-runs itself on a private bus and skips where dbus-run-session is missing.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>
#include <QThread>
#include <QVariantMap>

#include "isobuilder/fsb_status.h"
#include "isobuilder/ui/fsb_status_window.h"
#include "platform/desktop_texts.h"
#include "platform/mounted_disc.h"
#include "platform/ui/qt_desktop_notifier.h"
#include "platform/ui/qt_ui_thread.h"
#include "platform/ui/udisks_device_events.h"
#include "platform/ui/udisks_unmounter.h"
#include "status/status_page.h"
#include "status/ui/status_window.h"
#include "support/scripted_ui_services.h"

using namespace kl;

namespace {

// Set just before the program re-executes itself. In the second run it stops another re-execution
// and tells SetUp that the session bus is private.
constexpr char kOnPrivateBus[] = "KL_ON_PRIVATE_BUS";

// A notification daemon and a dock in one: records each Notify call and each taskbar update.
class BusListener : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // One Notify call, reduced to the two texts the tests compare.
  struct Note {
    QString summary;
    QString body;
  };
  struct Update {
    QString uri;
    // Stays outside the range of real progress, so an update that carries no progress can be told
    // from one at 0.
    double progress = -1;
    bool visible = false;
  };

  // Uses a named connection of its own, so messages from the program really cross the bus instead
  // of staying within one connection. The steps are chained with &&, so registered is true only if
  // the name, the object and the signal subscription all succeeded. The empty service name accepts
  // updates from any sender.
  BusListener() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "listener")) {
    registered = bus_.registerService("org.freedesktop.Notifications") &&
                 bus_.registerObject("/org/freedesktop/Notifications", this,
                                     QDBusConnection::ExportScriptableSlots) &&
                 bus_.connect(QString(), kLauncherEntryPath, "com.canonical.Unity.LauncherEntry",
                              "Update", this, SLOT(OnUpdate(QString, QVariantMap)));
  }
  ~BusListener() override {
    // Every test builds a new listener, so the bus name and the process-wide connection name have
    // to be free again before the next one starts.
    bus_.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("listener");
  }

  bool registered = false;
  std::vector<Note> notes;
  std::vector<Update> updates;

 public slots:
  // The parameter types make up the D-Bus signature callers use, so the unused ones have to stay.
  // The returned id is the count after adding the note, so it starts at 1 and is never 0.
  Q_SCRIPTABLE uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/,
                           const QString& summary, const QString& body,
                           const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                           int /*timeout*/) {
    notes.push_back({summary, body});
    return uint(notes.size());
  }
  void OnUpdate(const QString& uri, const QVariantMap& properties) {
    // A missing "progress" is recorded as -1 and a missing "progress-visible" as false.
    updates.push_back({uri, properties.value("progress", -1.0).toDouble(),
                       properties.value("progress-visible").toBool()});
  }

 private:
  QDBusConnection bus_;
};

// udisks2 with one block device, /dev/sr0, whose unmount a test lets succeed or refuses; it
// answers from a thread of its own, as the real one answers from its own process.
class FakeUdisks : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")

 public:
  // The service and the object are registered first, then the object moves to thread_, whose event
  // loop runs Unmount. The test thread can therefore sit inside OfferUnmount while the answer is
  // being produced.
  FakeUdisks() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "udisks")) {
    registered = bus_.registerService("org.freedesktop.UDisks2") &&
                 bus_.registerObject("/org/freedesktop/UDisks2/block_devices/sr0", this,
                                     QDBusConnection::ExportScriptableSlots);
    moveToThread(&thread_);
    thread_.start();
  }
  ~FakeUdisks() override {
    // The thread has to be finished before the members go, or an Unmount call could still be using
    // the mutex and the refusal text.
    thread_.quit();
    thread_.wait();
    bus_.unregisterService("org.freedesktop.UDisks2");
    QDBusConnection::disconnectFromBus("udisks");
  }
  // The text stays in force until the next call replaces it, and Unmount refuses as long as it is
  // not empty. The lock is needed because Unmount reads it on the other thread.
  void Refuse(QString refusal) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(refusal);
  }
  // A signal from udisks, as its object manager and its drives send them.
  void Send(const QDBusMessage& signal) { bus_.send(signal); }
  // The count is never reset, so a caller compares it with a value taken earlier.
  int Unmounts() {
    std::lock_guard lock(mutex_);
    return unmounts_;
  }

  bool registered = false;

 public slots:
  Q_SCRIPTABLE void Unmount(const QVariantMap& /*options*/) {
    std::lock_guard lock(mutex_);
    if (!refusal_.isEmpty()) {
      // sendErrorReply takes the place of the normal reply. Returning here also keeps a refused
      // request out of the count.
      sendErrorReply("org.freedesktop.UDisks2.Error.NotAuthorized", refusal_);
      return;
    }
    ++unmounts_;
  }

 private:
  QDBusConnection bus_;
  QThread thread_;
  std::mutex mutex_;
  QString refusal_;
  int unmounts_ = 0;
};

class DesktopBusTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so nothing is sent to the user's own
    // session bus by the tests of this fixture.
    if (!std::getenv(kOnPrivateBus)) GTEST_SKIP() << "dbus-run-session is missing";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_TRUE(listener_.registered);
  }
  // Everything the program sent before this point has arrived once a marker notification sent
  // after it has: one connection keeps its messages in order.
  void Settle() {
    // The marker leaves on the same shared connection as the program's own notifications. It is
    // taken off the list afterwards, so callers see only what the program sent.
    QtDesktopNotifier(QDBusConnection::sessionBus()).Notify("marker", "");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !listener_.notes.empty() && listener_.notes.back().summary == "marker"; },
        5000));
    listener_.notes.pop_back();
  }
  BusListener listener_;
};

// One way for an operation to end: the step that brings it about, whether the status window is the
// active one at that moment, and the summary and body pairs expected on the bus.
struct EndCase {
  const char* name;
  void (*end)(TStatusPage&);
  bool windowActive;
  std::vector<std::pair<QString, QString>> notes;
};

// Each case runs a whole operation through a new page and window: show it, set the progress, apply
// the ending, then allow closing. The flags set on the page decide the wording, and a page with
// none set counts as completed.
TEST_F(DesktopBusTest, StatusWindowTellsTheDesktopHowAnOperationEnded) {
  const std::vector<EndCase> cases = {
      {"completed",
       [](TStatusPage&) {},
       false,
       {{"Completed", "Kestralune completed: Test Burning"}}},
      {"error",
       [](TStatusPage& page) { page.SetError(); },
       false,
       {{"Aborted due to error", "Kestralune aborted due to error: Test Burning"}}},
      {"writer failed",
       [](TStatusPage& page) { page.SetWriterFailed(); },
       false,
       {{"Aborted due to error", "Kestralune aborted due to error: Test Burning"}}},
      {"cancelled",
       [](TStatusPage& page) { page.Cancel(); },
       false,
       {{"Cancelled", "Kestralune cancelled: Test Burning"}}},
      // The user watches the window: no notification, but the taskbar is cleared all the same.
      {"watched", [](TStatusPage&) {}, true, {}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    listener_.notes.clear();
    listener_.updates.clear();
    QtUiThread ui;
    StatusWindow window;
    QtDesktopNotifier notifier(QDBusConnection::sessionBus());
    window.SetNotifier(notifier);
    TStatusPage page(ui, window, std::string(kStatusWindowCaption));
    window.SetPage(&page);
    page.ResetFlags();
    page.SetOperation("[Test Burning]");
    page.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    // The user watches the status window or has turned to another.
    QWidget elsewhere;
    QWidget& watched = c.windowActive ? static_cast<QWidget&>(window) : elsewhere;
    watched.show();
    watched.activateWindow();
    // Whether a notification is sent depends on which window is active, so the switch has to be
    // complete before the operation ends.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&watched));
    page.SetBar(StatusBar::kTotal, 40);
    page.SetBar(StatusBar::kTrack, 90);  // the track's share is not the job's
    c.end(page);
    page.AllowClose();
    // The update that hides the progress is the last one, so its arrival shows that the taskbar
    // part is finished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !listener_.updates.empty() && !listener_.updates.back().visible; }, 5000));
    // Without this wait the watched case would prove nothing, since a notification still on its
    // way would look like none.
    Settle();

    std::vector<std::pair<QString, QString>> notes;
    for (const auto& note : listener_.notes) notes.emplace_back(note.summary, note.body);
    EXPECT_EQ(notes, c.notes);
    // Three updates are expected: visible at 0 when the operation starts, visible at 0.4 for 40
    // percent of the total, and hidden at the end. The 90 set for the track must not add a fourth.
    ASSERT_EQ(listener_.updates.size(), 3u);
    for (const auto& update : listener_.updates) {
      EXPECT_EQ(update.uri, "application://kestralune.desktop");
    }
    EXPECT_TRUE(listener_.updates[0].visible);
    EXPECT_EQ(listener_.updates[0].progress, 0.0);
    EXPECT_TRUE(listener_.updates[1].visible);
    EXPECT_DOUBLE_EQ(listener_.updates[1].progress, 0.4);
    ASSERT_TRUE(page.Close());
  }
}

// Here the ending is handed straight to AllowClose as a JobEnd instead of being derived from flags
// on a page. Another window is active in all cases, so each one must produce exactly one
// notification.
TEST_F(DesktopBusTest, BuilderWindowTellsTheDesktopHowTheImageBuildEnded) {
  const std::vector<std::pair<JobEnd, QString>> cases = {
      {JobEnd::kCompleted, "Completed"},
      {JobEnd::kFailed, "Aborted due to error"},
      {JobEnd::kCancelled, "Cancelled"},
  };
  for (const auto& [end, summary] : cases) {
    SCOPED_TRACE(summary.toStdString());
    listener_.notes.clear();
    listener_.updates.clear();
    FsbStatusWindow window;
    QtDesktopNotifier notifier(QDBusConnection::sessionBus());
    window.SetNotifier(notifier);
    FsbStatus status(window);
    window.SetStatus(&status);
    status.Show();
    window.Start(nullptr);
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    status.SetProgress(75);
    status.AllowClose(end);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !listener_.updates.empty() && !listener_.updates.back().visible; }, 5000));
    Settle();
    ASSERT_EQ(listener_.notes.size(), 1u);
    EXPECT_EQ(listener_.notes[0].summary, summary);
    // Only the end of the body is compared; the summary above already tells the three endings
    // apart.
    EXPECT_TRUE(listener_.notes[0].body.endsWith(": Building File System"));
    ASSERT_EQ(listener_.updates.size(), 3u);
    // The first update announces the start, so the 75 percent set above is the second one, sent as
    // 0.75.
    EXPECT_DOUBLE_EQ(listener_.updates[1].progress, 0.75);
  }
}

TEST_F(DesktopBusTest, UnmountsAMountedDiscThroughUdisks) {
  // The private session bus stands in for the system bus.
  FakeUdisks udisks;
  ASSERT_TRUE(udisks.registered);
  UdisksUnmounter unmounter(QDBusConnection::sessionBus());
  // Both drives are listed as mounted, so both get as far as the question, but the fake serves
  // only sr0. The lines also differ in shape: the first has an optional field before the lone dash
  // and the second has none.
  const std::string mountinfo =
      "95 22 11:0 / /media/user/DISC ro shared:50 - iso9660 /dev/sr0 ro\n"
      "97 22 11:1 / /media/user/OTHER ro - iso9660 /dev/sr1 ro\n";
  struct Case {
    const char* name;
    std::string device;
    QString refusal;
    UnmountOffer offer;
    int unmounts;
    std::string error;  // the start of the error box's text, if one shows
  };
  const std::vector<Case> cases = {
      {"unmounted", "/dev/sr0", "", UnmountOffer::kUnmounted, 1, ""},
      {"refused", "/dev/sr0", "Not authorized to unmount", UnmountOffer::kFailed, 0,
       UnmountFailedText("/dev/sr0", "Not authorized to unmount")},
      // udisks knows no such device: its answer is the reason.
      {"unknown device", "/dev/sr1", "", UnmountOffer::kFailed, 0,
       UnmountFailedText("/dev/sr1", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, so that a refusal does not carry over into the next one.
    udisks.Refuse(c.refusal);
    const int before = udisks.Unmounts();
    ScriptedUiServices ui;
    ui.QueueAnswer(BoxAnswer::kYes);
    EXPECT_EQ(OfferUnmount(c.device, mountinfo, std::nullopt, ui, unmounter), c.offer);
    EXPECT_EQ(udisks.Unmounts() - before, c.unmounts);
    const std::vector<std::string> boxes = ui.BoxTexts();
    // The first box is always the question, answered with the queued Yes; a second one appears
    // only when the unmount failed.
    ASSERT_EQ(boxes.size(), c.error.empty() ? 1u : 2u);
    if (!c.error.empty()) {
      // Comparing just the start leaves room for the reason that follows, whose wording for an
      // unknown device comes from the bus and not from this test.
      EXPECT_EQ(boxes[1].substr(0, c.error.size()), c.error);
    }
  }
}

// Counts a marker signal sent after a case's signals, on the connection the program listens
// on: once it has come, the program has heard everything before it.
class Marker : public QObject {
  Q_OBJECT

 public:
  // Only ever grows; a test remembers the value before sending and waits for a larger one.
  int count = 0;
 public slots:
  void Marked() { ++count; }
};

// Builds either object manager signal. Both begin with the object path, but InterfacesRemoved goes
// on with a list of interface names, while InterfacesAdded carries a map from each interface to
// its properties.
QDBusMessage ObjectsSignal(const char* name, const QString& path) {
  QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/UDisks2",
                                                   "org.freedesktop.DBus.ObjectManager", name);
  signal << QVariant::fromValue(QDBusObjectPath(path));
  if (QString(name) == "InterfacesRemoved") {
    signal << QStringList{"org.freedesktop.UDisks2.Drive"};
  } else {
    QMap<QString, QVariantMap> interfaces;
    interfaces.insert("org.freedesktop.UDisks2.Drive", QVariantMap{{"Vendor", "USB"}});
    signal << QVariant::fromValue(interfaces);
  }
  return signal;
}

// The arguments follow the standard PropertiesChanged signal: the interface, the changed values,
// and the names of invalidated properties, none here. The path is that of the drive used in the
// test below, so both kinds of signal concern the same object.
QDBusMessage DriveProperties(const QVariantMap& changed) {
  QDBusMessage signal =
      QDBusMessage::createSignal("/org/freedesktop/UDisks2/drives/USB_Writer_1",
                                 "org.freedesktop.DBus.Properties", "PropertiesChanged");
  signal << QString("org.freedesktop.UDisks2.Drive") << changed << QStringList();
  return signal;
}

TEST_F(DesktopBusTest, HearsDrivesAndDiscsComeAndGoFromUdisks) {
  // Qt can marshal this nested map only once its type is registered, so this has to come before
  // any InterfacesAdded signal is sent.
  qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
  FakeUdisks udisks;
  ASSERT_TRUE(udisks.registered);
  Marker marker;
  // Subscribed on the same connection that the watcher gets. The fake sends signals and marker
  // over one connection too, so the marker cannot overtake them.
  ASSERT_TRUE(QDBusConnection::sessionBus().connect(QString(), "/marker", "com.kestralune.Test",
                                                    "Marker", &marker, SLOT(Marked())));
  UdisksDeviceEvents events(QDBusConnection::sessionBus());
  std::vector<DeviceChange> told;
  events.Watch([&](DeviceChange change) { told.push_back(change); });
  const QString drive = "/org/freedesktop/UDisks2/drives/USB_Writer_1";
  struct Case {
    const char* name;
    std::vector<QDBusMessage> sent;
    std::vector<DeviceChange> told;
  };
  // The plugged case sends two signals and expects one change: the media property that arrives
  // with a new drive is absorbed. The same property on its own, as in the disc case, counts as a
  // change of media.
  const std::vector<Case> cases = {
      // A plug brings the drive and its media properties: one change of drives.
      {"plugged",
       {ObjectsSignal("InterfacesAdded", drive), DriveProperties({{"MediaAvailable", true}})},
       {DeviceChange::kDrives}},
      {"removed", {ObjectsSignal("InterfacesRemoved", drive)}, {DeviceChange::kDrives}},
      {"disc inserted",
       {DriveProperties({{"MediaAvailable", true}, {"Media", "optical_cd_r"}})},
       {DeviceChange::kMedia}},
      {"a partition, not a drive",
       {ObjectsSignal("InterfacesAdded", "/org/freedesktop/UDisks2/block_devices/sdb1")},
       {}},
      {"another property", {DriveProperties({{"Ejectable", true}})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    const int marks = marker.count;
    for (const QDBusMessage& signal : c.sent) udisks.Send(signal);
    udisks.Send(QDBusMessage::createSignal("/marker", "com.kestralune.Test", "Marker"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker.count > marks; }, 5000));
    // The marker proves that the signals were heard, not that they were reported: the watcher may
    // still be holding a change back. Comparing earlier could miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.Pending(); }, 5000));
    EXPECT_EQ(told, c.told);
  }
}

TEST(UdisksObjectTest, NamesTheBlockDeviceAsUdisksDoes) {
  EXPECT_EQ(UdisksBlockObject("/dev/sr0"), "/org/freedesktop/UDisks2/block_devices/sr0");
  // The dash is written as an underscore and its hexadecimal character code, 2d, so "dm-1" becomes
  // "dm_2d1".
  EXPECT_EQ(UdisksBlockObject("/dev/dm-1"), "/org/freedesktop/UDisks2/block_devices/dm_2d1");
}

// Runs this program again under dbus-run-session, which gives it a session bus of its own.
void RerunOnPrivateBus(int argc, char** argv) {
  if (std::getenv(kOnPrivateBus)) return;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  bool found = false;
  // Walks the colon-separated PATH. For "/usr/bin:/bin" the first part ends at 8 and the next
  // starts at 9; there find returns npos, which min turns into the length 13, and start becomes 14
  // and ends the loop.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/dbus-run-session";
    if (access(candidate.c_str(), X_OK) == 0) found = true;
    start = end + 1;
  }
  // Returning with the variable unset makes the fixture skip its tests instead of failing them.
  if (!found) return;
  char self[PATH_MAX];
  // readlink adds no terminator, so one byte is kept free for the one written below.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return;
  self[length] = '\0';
  // The double dash ends the options of dbus-run-session, so this program's path and arguments are
  // passed on untouched. execvp needs the closing null pointer.
  std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), self};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  setenv(kOnPrivateBus, "1", 1);
  execvp("dbus-run-session", args.data());
  // Reached only if execvp failed. The mark must go, or the tests would take the user's own
  // session bus for the private one.
  unsetenv(kOnPrivateBus);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before Qt and GoogleTest see the arguments, since both remove the ones they recognise
  // and the second run needs the full set.
  RerunOnPrivateBus(argc, argv);
  // The tests need no screen, but a platform already chosen in the environment is respected.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestralune");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "desktop_bus_test.moc"
