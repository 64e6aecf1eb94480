// Texts from logs, file names and settings reach the user as they are: a tag in them shows as
// text in every message box and label, never as markup.
#include "userdialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "fileinfowindow.h"
#include "flightsection.h"
#include "mainstatusbar.h"
#include "windowsuite.h"

using namespace ts;

namespace {

const QString kMarkup = "<h1><font color=red size=7>48.1</font></h1>";

struct ShownBox {
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString text;
};

// Runs `show`, which opens a modal box, and reads the box while it is up.
ShownBox Inspect(const std::function<void()>& show) {
    ShownBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.format = box->textFormat();
        seen.text = box->text();
        if (const auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            seen.labelFormat = label->textFormat();
        box->accept();
    });
    poll.start(10);
    show();
    return seen;
}

}  // namespace

class UserDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void boxesShowMarkupAsText_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("error") << "critical";
        QTest::newRow("warning") << "warning";
        QTest::newRow("message") << "message";
        QTest::newRow("error of an event handler") << "plain";
    }
    void boxesShowMarkupAsText() {
        QFETCH(QString, kind);
        UserDialogs dialogs;
        const ShownBox seen = Inspect([&] {
            if (kind == "critical") dialogs.critical(nullptr, "ERROR", kMarkup);
            if (kind == "warning") dialogs.warning(nullptr, "WARNING", kMarkup);
            if (kind == "message") dialogs.message(nullptr, kMarkup);
            if (kind == "plain")
                UserDialogs::ShowPlainBox(nullptr, QMessageBox::Critical, "ERROR", kMarkup);
        });
        QCOMPARE(seen.text, kMarkup);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.labelFormat, Qt::PlainText);
    }

    // A name typed without a suffix gets the one of the filter chosen, the first one unless the
    // user picks another; a typed suffix stays.
    void saveDialogAddsTheChosenFiltersSuffix() {
        QTemporaryDir dir;
        const QString filters = "PNG image (*.png);;SVG image (*.svg)";
        const auto save = [&](const QString& typed, int filterDowns) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                poll.stop();
                auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
                for (int i = 0; i < filterDowns; ++i) QTest::keyClick(combo, Qt::Key_Down);
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setText(typed);
                QTest::keyClick(name, Qt::Key_Return);
            });
            poll.start(10);
            return UserDialogs().saveFileName(nullptr, dir.filePath("chart.png"), filters);
        };
        QCOMPARE(save("first", 0), dir.filePath("first.png"));
        QCOMPARE(save("second", 1), dir.filePath("second.svg"));
        QCOMPARE(save("third.pdf", 1), dir.filePath("third.pdf"));
    }

    void statusBarAndInfoWindowShowMarkupAsText() {
        QStatusBar bar;
        MainStatusBar status(&bar);
        const QString file = "/logs/<b>flight</b>.gpx";
        status.setFile(file);
        status.setCellText(kMarkup, kMarkup);
        status.setPosition(3, 10, std::pair{1, 2});
        for (const QLabel* label : bar.findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        // The file's tooltip reads as markup, so it is one that shows the name as it is.
        bool tipSeen = false;
        for (const QLabel* label : bar.findChildren<QLabel*>()) {
            if (label->toolTip().isEmpty()) continue;
            QTextDocument tip;
            tip.setHtml(label->toolTip());
            QCOMPARE(tip.toPlainText(), file);
            tipSeen = true;
        }
        QVERIFY(tipSeen);

        FileInfoWindow info;
        info.setFirmware(kMarkup);
        FlightSummary summary;
        summary.points = 10;
        summary.start = kMarkup.toStdString();
        summary.faultEntries = 1;
        summary.faults.push_back({"ErrorCode: " + kMarkup.toStdString(), 1, 2, 3});
        info.setFlight(file, &summary, LogTable(), 1);
        int shown = 0;
        for (const QLabel* label : info.findChildren<QLabel*>())
            if (label->text().contains("<")) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                ++shown;
            }
        QCOMPARE(shown, 1);
        // The flight section is markup of its own: what the log and the file name hold shows
        // as the characters it is made of.
        const QString flight = info.flightSection()->toPlainText();
        QVERIFY2(flight.contains(file), qPrintable(flight));
        QVERIFY2(flight.contains("ErrorCode: " + kMarkup), qPrintable(flight));
        QCOMPARE(flight.count(kMarkup), 2);
    }
};

TS_WINDOW_SUITE(UserDialogs, UserDialogsTest)

#include "userdialogs_test.moc"
