#include "photologdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "../photolog/photofolder.h"
#include "../support/clirun.h"
#include "formstestsupport.h"
#include "geotagcopy.h"
#include "logloader.h"
#include "settingsstore.h"
#include "windowsuite.h"

using namespace ts;
using namespace ts::test;

namespace {

const QString kFlight = QString(TS_FIXTURES) + "/photo-flight.gpx";

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Golden(const char* name) { return ReadAll(QString(TS_FIXTURES) + "/photolog/" + name); }

bool IsRed(const QSpinBox* box) { return box->palette().color(QPalette::Text) == Qt::red; }

// Start, then the wait for the run's end on its thread, as a user waits for Start to come back.
[[nodiscard]] bool RunToEnd(PhotoLogDialog& d) {
    d.startPhotoRun();
    return QTest::qWaitFor([&] { return !d.running(); }, 30000);
}

// Runs `check` once, on the GUI thread, when the progress bar first shows `done` photos: the
// run waits there until the window has shown it.
void OnProgress(PhotoLogDialog& d, int done, std::function<void()> check) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(d.progressBar(), &QProgressBar::valueChanged, &d,
                                   [done, check = std::move(check), connection](int value) {
                                       if (value != done) return;
                                       QObject::disconnect(*connection);
                                       check();
                                   });
}

// A dialog over the photo flight, with its own settings and recorded message boxes.
struct DialogHarness {
    DialogHarness() : settings(dir.filePath("s.ini")), dialogs(log) {
        table = loadLog(kFlight.toStdString()).table;
        MakePhotoFolder(photos.path());
        dialog = std::make_unique<PhotoLogDialog>(settings, dialogs);
    }
    QString photo(const char* name = kAnchorPhoto) const { return photos.path() + "/" + name; }

    QTemporaryDir dir;
    QTemporaryDir photos;
    SettingsStore settings;
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    RecordingDialogs dialogs;
    LogTable table;
    std::unique_ptr<PhotoLogDialog> dialog;
};

}  // namespace

class PhotoLogDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void partsStartAsDesigned() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        QCOMPARE(d.windowTitle(), QString("Create photo logfile"));
        QCOMPARE(d.photoFileEdit()->text(), QString());
        QCOMPARE(d.startPositionBox()->value(), 1);
        QCOMPARE(d.startPositionBox()->maximum(), 99999999);
        QCOMPARE(d.gpsTimePicker()->time(), QTime(9, 14, 43));
        QCOMPARE(d.timeDiffPicker()->time(), QTime(0, 0));
        QVERIFY(d.diffPositiveButton()->isChecked());
        QCOMPARE(d.diffNegativeButton()->text(), QString("-"));
        QCOMPARE(d.outputNameEdit()->text(), QString("photolog.txt"));
        QCOMPARE(d.dataFormatBox()->count(), 3);
        QCOMPARE(d.dataFormatBox()->itemText(0), QString("Agisoft (tabulator seperated)"));
        QCOMPARE(d.dataFormatBox()->itemText(1), QString("Pix 4D (comma separated)"));
        QCOMPARE(d.dataFormatBox()->itemText(2), QString("KML format"));
        QCOMPARE(d.dataFormatBox()->currentIndex(), 0);
        QVERIFY(!d.dataFormatBox()->isEditable());
        QCOMPARE(d.startButton()->text(), QString("Start..."));
        QCOMPARE(d.closeButton()->text(), QString("Close"));
        QVERIFY(d.fileTimeLabel()->font().bold());
        QVERIFY(d.anchorFound());
        QCOMPARE(d.timeSourceBox()->count(), 2);
        QCOMPARE(d.timeSourceBox()->itemText(0), QString("File time"));
        QCOMPARE(d.timeSourceBox()->itemText(1), QString("EXIF original time"));
        QCOMPARE(d.timeSourceBox()->currentIndex(), 0);
        QVERIFY(!d.interpolateBox()->isChecked());
        QCOMPARE(d.maxGapBox()->value(), 10);
        QVERIFY(!d.maxGapBox()->isEnabled());
        d.interpolateBox()->setChecked(true);
        QVERIFY(d.maxGapBox()->isEnabled());
    }

    void exifTimesAndPositionsBetweenPoints() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        QVERIFY(ResetFileTimes(h.photos.path()));
        d.prepare(h.table, kFlight, 1);
        d.timeSourceBox()->setCurrentIndex(1);
        h.log->openAnswer = h.photo();
        d.choosePhoto();
        QCOMPARE(d.fileTimeLabel()->text(), QString("08:30:00"));  // the camera's time
        d.timeDiffPicker()->setTime(QTime(3, 30, 0));
        QCOMPARE(d.startPositionBox()->value(), kAnchorRow);
        QVERIFY(d.anchorFound());

        // The label follows the source; the anchor stays where the user put it.
        d.timeSourceBox()->setCurrentIndex(0);
        QVERIFY(d.fileTimeLabel()->text() != QString("08:30:00"));
        QCOMPARE(d.startPositionBox()->value(), kAnchorRow);
        d.timeSourceBox()->setCurrentIndex(1);
        QCOMPARE(d.fileTimeLabel()->text(), QString("08:30:00"));

        d.interpolateBox()->setChecked(true);
        h.log->events.clear();
        QVERIFY(RunToEnd(d));
        QVERIFY2(h.log->events.isEmpty(), qPrintable(h.log->events.join('\n')));
        QCOMPARE(ReadAll(h.photos.filePath("photolog.txt")), Golden("interpolated.txt"));
        QVERIFY(d.messages()->toPlainText().contains(
            "File skipped: Z.jpg - in a gap of 86394.5 s between rows 8 and 9 (more than 10 s)"));

        // A chosen photo without EXIF time says so, and a run refuses it by name.
        QVERIFY(WriteFile(h.photo("IMG_9.jpg"), ExifJpeg("")));
        h.log->openAnswer = h.photo("IMG_9.jpg");
        d.choosePhoto();
        QCOMPARE(d.fileTimeLabel()->text(), QString("no EXIF original time"));
        d.setStartPosition(1);
        h.log->events.clear();
        QVERIFY(RunToEnd(d));
        QCOMPARE(h.log->events, QStringList({"critical|ERROR|" + h.photo("IMG_9.jpg") +
                                             ": no EXIF original time; the chosen photo needs its "
                                             "EXIF original time"}));
    }

    void geotaggedCopiesAndHeightsAboveSeaLevel() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        QVERIFY(!d.writeExifBox()->isChecked() && !d.exifFolderEdit()->isEnabled());
        QCOMPARE(d.exifFolderEdit()->text(), QString("geotagged"));
        QCOMPARE(d.heightBox()->itemText(0), QString("barometric above take-off"));
        QCOMPARE(d.heightBox()->itemText(1), QString("above sea level"));
        d.prepare(h.table, kFlight, kAnchorRow);
        d.photoFileEdit()->setText(h.photo());
        d.heightBox()->setCurrentIndex(1);
        d.writeExifBox()->setChecked(true);
        QVERIFY(RunToEnd(d));
        QVERIFY2(h.log->events.isEmpty(), qPrintable(h.log->events.join('\n')));
        QVERIFY(ReadAll(h.photos.filePath("photolog.txt"))
                    .contains("\r\na.JPG\t50.1000003\t8.1000003\t203.5\t203.50\t-5.3\r\n"));
        QCOMPARE(QDir(h.photos.filePath("geotagged")).entryList(QDir::Files).size(), 6);
        QVERIFY(d.messages()->toPlainText().contains(
            "Geotagged copies: 6 written to " + h.photos.filePath("geotagged") +
            "\n6 photos placed, 2 skipped (1 after the last, 1 for other reasons)\nWriting output "
            "file..."));
    }

    void anchorsByRowTimeAndDifference() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        d.prepare(h.table, kFlight, 5);
        QCOMPARE(d.gpsTimePicker()->time(), QTime(12, 0, 2));  // row 5

        // Before a photo is chosen a time difference searches nothing.
        d.timeDiffPicker()->setTime(QTime(3, 30, 0));
        QCOMPARE(d.startPositionBox()->value(), 5);

        h.log->openAnswer = h.photo();
        d.choosePhoto();
        QCOMPARE(d.photoFileEdit()->text(), h.photo());
        QCOMPARE(d.fileTimeLabel()->text(), QString("08:30:00"));
        QCOMPARE(d.startPositionBox()->value(), kAnchorRow);  // 08:30:00 + 03:30:00
        QCOMPARE(d.gpsTimePicker()->time(), QTime(12, 0, 0));
        QVERIFY(d.anchorFound() && !IsRed(d.startPositionBox()));

        // By GPS time: the difference of the times of day comes back, and leads to that row.
        d.gpsTimePicker()->setTime(QTime(12, 0, 4));
        QCOMPARE(d.startPositionBox()->value(), 7);
        QVERIFY(d.diffPositiveButton()->isChecked());
        QCOMPARE(d.timeDiffPicker()->time(), QTime(3, 30, 4));
        d.startPositionBox()->setValue(1);
        d.timeDiffPicker()->setTime(QTime(3, 30, 5));
        QCOMPARE(d.startPositionBox()->value(), 8);

        // The sign alone searches nothing; the next change of the difference does, the long
        // way round as well.
        d.diffNegativeButton()->setChecked(true);
        QCOMPARE(d.startPositionBox()->value(), 8);
        d.timeDiffPicker()->setTime(QTime(20, 29, 58));
        QCOMPARE(d.startPositionBox()->value(), 5);

        // A time no row holds turns the start position red; a row number makes it black.
        d.gpsTimePicker()->setTime(QTime(13, 0, 0));
        QVERIFY(!d.anchorFound() && IsRed(d.startPositionBox()));
        QCOMPARE(d.startPositionBox()->value(), 5);
        d.startPositionBox()->setValue(2);
        QVERIFY(d.anchorFound() && !IsRed(d.startPositionBox()));
        QCOMPARE(d.gpsTimePicker()->time(), QTime(11, 59, 59));
    }

    void redAnchorRefusesToStart() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        d.prepare(h.table, kFlight, 1);
        d.photoFileEdit()->setText(h.photo());
        d.timeDiffPicker()->setTime(QTime(1, 0, 0));
        QVERIFY(!d.anchorFound());
        QVERIFY(RunToEnd(d));
        QCOMPARE(h.log->events,
                 QStringList({"critical|ERROR|GPS time not found - Please insert a valid time or "
                              "index !"}));
        QVERIFY(d.messages()->toPlainText().isEmpty());
        QVERIFY(!QFile::exists(h.photos.filePath("photolog.txt")));
    }

    void runStepsAndEscapeAborts() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        d.prepare(h.table, kFlight, kAnchorRow);
        d.photoFileEdit()->setText(h.photo());
        d.dataFormatBox()->setCurrentIndex(2);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));

        bool checked = false;
        OnProgress(d, 1, [&] {
            checked = d.running() && !d.startButton()->isEnabled() &&
                      !d.closeButton()->isEnabled() && d.progressBar()->value() == 1 &&
                      d.progressBar()->maximum() == 8 &&
                      QGuiApplication::overrideCursor() != nullptr;
            QTest::keyClick(d.outputNameEdit(), Qt::Key_Escape);
        });
        QVERIFY(RunToEnd(d));
        QVERIFY(checked);
        QVERIFY(d.isVisible());  // Escape aborts, it does not close
        QVERIFY(d.startButton()->isEnabled() && d.closeButton()->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(d.windowTitle(), h.photos.path() + "/");
        QCOMPARE(ReadAll(h.photos.filePath("photolog.kml")), Golden("aborted.kml"));
        QCOMPARE(d.messages()->toPlainText(),
                 "Using Path: " + h.photos.path() +
                     "/\n8 files found.\n\nGathering data. Please wait... (Press ESC to abort)\n"
                     "STOPPED: User canceled operation\n1 photo placed, 0 skipped\n"
                     "Writing KML output file...\nFinished !");

        // A whole run of a text format afterwards: the messages start again.
        d.dataFormatBox()->setCurrentIndex(1);
        QVERIFY(RunToEnd(d));
        QCOMPARE(ReadAll(h.photos.filePath("photolog.txt")), Golden("pix4d.txt"));
        QCOMPARE(d.progressBar()->value(), 8);
        QVERIFY(d.messages()->toPlainText().startsWith("Using Path: "));
        QVERIFY(d.messages()->toPlainText().endsWith("Writing output file...\nFinished !"));
        QVERIFY(h.log->events.isEmpty());
        // With no run going, Escape closes the dialog as any dialog's does.
        QTest::keyClick(d.outputNameEdit(), Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    }

    // The run goes on its own thread: the window takes Start, Cancel and closing meanwhile.
    // Either way of cancelling leaves no photo log and only whole copies, and says so.
    void cancelOrCloseDuringARunWritesNoPhotoLog() {
        for (const bool closing : {false, true}) {
            DialogHarness h;
            PhotoLogDialog& d = *h.dialog;
            d.prepare(h.table, kFlight, kAnchorRow);
            d.photoFileEdit()->setText(h.photo());
            d.dataFormatBox()->setCurrentIndex(2);  // a stopped run would write its KML
            d.writeExifBox()->setChecked(true);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY(!d.cancelButton()->isEnabled());
            QSignalSpy placed(&d, &PhotoLogDialog::photosPlaced);
            bool checked = false;
            OnProgress(d, 1, [&] {
                checked = d.cancelButton()->isEnabled() && !d.startButton()->isEnabled();
                d.startPhotoRun();  // no second run
                if (closing)
                    d.close();
                else
                    d.cancelButton()->click();
                checked = checked && d.running() && d.isVisible();
            });
            d.startPhotoRun();
            QVERIFY(d.running());  // the run waits for the window to show its first photo
            QVERIFY(QTest::qWaitFor([&] { return !d.running(); }, 30000));
            QVERIFY(checked);
            QCOMPARE(d.isVisible(), !closing);
            QVERIFY(!QGuiApplication::overrideCursor());
            QVERIFY2(h.log->events.isEmpty(), qPrintable(h.log->events.join('\n')));
            QCOMPARE(placed.count(), 0);
            QVERIFY(!QFile::exists(h.photos.filePath("photolog.kml")));
            const QString copies = h.photos.filePath("geotagged");
            QCOMPARE(d.messages()->toPlainText(),
                     "Using Path: " + h.photos.path() +
                         "/\n8 files found.\n\nGathering data. Please wait... (Press ESC to "
                         "abort)\nSTOPPED: User canceled operation\nGeotagged copies: 1 written "
                         "to " +
                         copies +
                         "\n1 photo placed, 0 skipped\nCancelled: 1 of 8 photos done; no photo "
                         "log written");
            const QStringList written =
                QDir(copies).entryList(QDir::Files | QDir::Hidden | QDir::System);
            QCOMPARE(written.size(), 1);
            QVERIFY(IsGeotaggedCopy(QFile::encodeName(copies + "/" + written[0]).toStdString()));
        }
    }

    // The run waits for the window at its first photo; a dialog destroyed then neither hangs
    // nor leaves the run reading what is gone, and the run writes nothing.
    void destroyingTheDialogDuringARunEndsTheRun() {
        DialogHarness h;
        h.dialog->prepare(h.table, kFlight, kAnchorRow);
        h.dialog->photoFileEdit()->setText(h.photo());
        h.dialog->startPhotoRun();
        QVERIFY(h.dialog->running());
        h.dialog.reset();
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!QFile::exists(h.photos.filePath("photolog.txt")));
    }

    // The window and the tool run the one job: the same run gives the same messages and files.
    void dialogAndToolGiveTheSameMessagesAndFiles() {
        const struct {
            int format;
            const char* formatArg;
            const char* written;
            bool interpolate;
            bool copies;
        } cases[] = {
            {0, "agisoft", "photolog.txt", false, false},
            {2, "kml", "photolog.kml", true, true},
        };
        for (const auto& c : cases) {
            DialogHarness h;
            PhotoLogDialog& d = *h.dialog;
            d.prepare(h.table, kFlight, kAnchorRow);
            d.photoFileEdit()->setText(h.photo());
            d.dataFormatBox()->setCurrentIndex(c.format);
            d.interpolateBox()->setChecked(c.interpolate);
            d.heightBox()->setCurrentIndex(c.copies ? 1 : 0);
            d.writeExifBox()->setChecked(c.copies);
            const QString copies = h.photos.filePath("geotagged");
            // Every file the run wrote, by name, then removed for the other run.
            const auto takeOutputs = [&] {
                std::map<QString, QByteArray> files = {
                    {c.written, ReadAll(h.photos.filePath(c.written))}};
                for (const QString& name : QDir(copies).entryList(QDir::Files))
                    files["geotagged/" + name] = ReadAll(copies + "/" + name);
                QFile::remove(h.photos.filePath(c.written));
                QDir(copies).removeRecursively();
                return files;
            };
            QVERIFY(RunToEnd(d));
            QVERIFY2(h.log->events.isEmpty(), qPrintable(h.log->events.join('\n')));
            const auto fromDialog = takeOutputs();

            std::vector<std::string> args = {
                "photolog", kFlight.toStdString(),      "--photo",  h.photo().toStdString(),
                "--row",    std::to_string(kAnchorRow), "--format", c.formatArg};
            if (c.interpolate) args.push_back("--interpolate");
            if (c.copies) args.insert(args.end(), {"--height", "sea", "--write-exif", "geotagged"});
            const CliRun tool = cli(args);
            QCOMPARE(tool.status, 0);
            QCOMPARE(QString::fromStdString(tool.out), d.messages()->toPlainText() + "\n");
            const auto fromTool = takeOutputs();
            QCOMPARE(fromTool.size(), c.copies ? size_t{7} : size_t{1});
            QVERIFY(fromTool == fromDialog);
            QVERIFY(!fromTool.at(c.written).isEmpty());
        }
    }

    void unreadableAnchorTimeNamesTheRowAndKeepsMessages() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        d.prepare(h.table, kFlight, kAnchorRow);
        d.photoFileEdit()->setText(h.photo());
        QVERIFY(RunToEnd(d));
        const QString before = d.messages()->toPlainText();
        QFile::remove(h.photos.filePath("photolog.txt"));

        d.setStartPosition(11);  // beyond the last row: stays black, its time cannot be read
        QVERIFY(d.anchorFound());
        QVERIFY(RunToEnd(d));
        QCOMPARE(h.log->events, QStringList({"critical|ERROR|" + kFlight +
                                             ": row 11: the time \"\" is not a GPS date and time "
                                             "(yyyy-mm-ddThh:mm:ss)"}));
        QCOMPARE(d.messages()->toPlainText(), before);
        QVERIFY(!QFile::exists(h.photos.filePath("photolog.txt")));
        QVERIFY(d.startButton()->isEnabled() && !QGuiApplication::overrideCursor());
    }

    void outputNamesAndAChosenPhotoThatIsNoFile() {
        DialogHarness h;
        PhotoLogDialog& d = *h.dialog;
        d.prepare(h.table, kFlight, kAnchorRow);
        d.photoFileEdit()->setText(h.photo());
        // An absolute name is used as it is; any other goes beside the photos.
        QTemporaryDir elsewhere;
        for (const auto& [output, written] :
             {std::pair{elsewhere.filePath("log.txt"), elsewhere.filePath("log.txt")},
              std::pair{QString("log.txt"), h.photos.filePath("log.txt")}}) {
            d.outputNameEdit()->setText(output);
            QVERIFY(RunToEnd(d));
            QCOMPARE(ReadAll(written), Golden("agisoft.txt"));
        }
        QVERIFY2(h.log->events.isEmpty(), qPrintable(h.log->events.join('\n')));

        // A FIFO chosen as the photo is never opened: the time label says why, a run names it.
        const QString fifo = h.photo("fifo.JPG");
        QVERIFY(MakeFifo(fifo, QTime(8, 30, 0)));
        const FifoWatchdog watchdog(fifo);
        d.timeSourceBox()->setCurrentIndex(1);
        h.log->openAnswer = fifo;
        d.choosePhoto();
        QCOMPARE(d.fileTimeLabel()->text(), QString("not a regular file"));
        d.setStartPosition(kAnchorRow);
        h.log->events.clear();
        QVERIFY(RunToEnd(d));
        QCOMPARE(h.log->events, QStringList({"critical|ERROR|" + fifo +
                                             ": not a regular file; choose a photo file"}));
        QVERIFY(!watchdog.fired());
    }

    void settingsAreRestoredAndSavedOnClose() {
        DialogHarness h;
        ts::PhotoLogSettings s;
        s.dataFormat = 1;
        s.timeDiff = QTime(1, 2, 3);
        s.diffNegative = true;
        s.exifTime = true;
        s.interpolate = true;
        s.maxGapSeconds = 25;
        s.seaHeight = true;
        s.writeExif = true;
        s.exifFolder = "tagged";
        h.settings.savePhotoLog(s);
        PhotoLogDialog d(h.settings, h.dialogs);
        QCOMPARE(d.dataFormatBox()->currentIndex(), 1);
        QCOMPARE(d.timeSourceBox()->currentIndex(), 1);
        QVERIFY(d.interpolateBox()->isChecked());
        QCOMPARE(d.maxGapBox()->value(), 25);
        QVERIFY(d.maxGapBox()->isEnabled());
        QCOMPARE(d.timeDiffPicker()->time(), QTime(1, 2, 3));
        QVERIFY(d.diffNegativeButton()->isChecked());
        QCOMPARE(d.heightBox()->currentIndex(), 1);
        QVERIFY(d.writeExifBox()->isChecked());
        QCOMPARE(d.exifFolderEdit()->text(), QString("tagged"));
        QVERIFY(d.exifFolderEdit()->isEnabled());

        d.prepare(h.table, kFlight, -1);  // no row selected yet
        QCOMPARE(d.startPositionBox()->value(), 1);
        d.dataFormatBox()->setCurrentIndex(2);
        d.diffPositiveButton()->setChecked(true);
        d.outputNameEdit()->setText("kept.txt");
        d.timeSourceBox()->setCurrentIndex(0);
        d.maxGapBox()->setValue(40);
        d.interpolateBox()->setChecked(false);
        d.heightBox()->setCurrentIndex(0);
        d.writeExifBox()->setChecked(false);
        QVERIFY(!d.exifFolderEdit()->isEnabled());
        d.exifFolderEdit()->setText("/elsewhere/copies");
        d.show();
        d.closeButton()->click();
        QVERIFY(!d.isVisible());
        const ts::PhotoLogSettings saved = h.settings.loadPhotoLog();
        QCOMPARE(saved.dataFormat, 2);
        QCOMPARE(saved.timeDiff, QTime(1, 2, 3));
        QVERIFY(!saved.diffNegative);
        QVERIFY(!saved.exifTime && !saved.interpolate);
        QCOMPARE(saved.maxGapSeconds, 40);
        QVERIFY(!saved.seaHeight && !saved.writeExif);
        QCOMPARE(saved.exifFolder, QString("/elsewhere/copies"));
        QCOMPARE(PhotoLogDialog(h.settings, h.dialogs).outputNameEdit()->text(),
                 QString("photolog.txt"));
    }

    void mainWindowOpensItOnTheSelectedRow() {
        WindowHarness h;
        h.start();
        QVERIFY(h.window->menus().createPhotoLog->isEnabled());
        QVERIFY(h.load(kFlight));
        h.window->SelectRow(4, -1);
        int shown = 0;
        QTimer::singleShot(0, h.window.get(), [&] {
            PhotoLogDialog* d = h.window->photoLogDialog();
            shown = d->isVisible() && d->isModal() ? d->startPositionBox()->value() : -1;
            d->closeButton()->click();
        });
        h.window->menus().createPhotoLog->trigger();
        QCOMPARE(shown, 4);
        QCOMPARE(h.window->photoLogDialog()->gpsTimePicker()->time(), QTime(12, 0, 1));
    }
};

TS_WINDOW_SUITE(PhotoLogDialog, PhotoLogDialogTest)

#include "photologdialog_test.moc"
