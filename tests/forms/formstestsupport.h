#pragma once
// Shared pieces of the window tests: dialogs that answer instead of blocking, small
// generated logs, and a main window that records when its hooks run.
#include <QMap>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QTextBrowser;

#include "mainwindow.h"
#include "userdialogs.h"

namespace ts::test {

struct DialogLog {
    // "critical|caption|text", "warning|caption|text", "message|text", "open|filter", "save",
    // "save|filters", "folder|caption", "confirm|caption|text"
    QStringList events;
    QString openAnswer;
    QString saveAnswer;
    QString folderAnswer;
    bool confirmAnswer = true;
    std::optional<QString> textAnswer;
    QString lastDirectory;  // where the last file dialog started
    QString lastCaption;    // the last save dialog's title
    // The image size dialog's answer; none: it is cancelled. Each question is recorded as
    // "size|WxH|window WxH|scale".
    std::optional<ImageSizeChoice> imageSize = ImageSizeChoice{QSize(1600, 900), 1};
    QString aboutText;
};

class RecordingDialogs : public UserDialogs {
  public:
    explicit RecordingDialogs(std::shared_ptr<DialogLog> log) : log_(std::move(log)) {}
    void critical(QWidget*, const QString& caption, const QString& text) override {
        log_->events << "critical|" + caption + "|" + text;
    }
    void warning(QWidget*, const QString& caption, const QString& text) override {
        log_->events << "warning|" + caption + "|" + text;
    }
    void message(QWidget*, const QString& text) override { log_->events << "message|" + text; }
    QString openFileName(QWidget*, const QString& filter, const QString& directory) override {
        log_->events << "open|" + filter;
        log_->lastDirectory = directory;
        return log_->openAnswer;
    }
    QString folderName(QWidget*, const QString& caption, const QString&) override {
        log_->events << "folder|" + caption;
        return log_->openAnswer;
    }
    QString saveFileName(QWidget*, const QString& suggestion, const QString& filters,
                         const QString& caption) override {
        log_->events << (filters.isEmpty() ? QString("save") : "save|" + filters);
        log_->lastDirectory = suggestion;
        log_->lastCaption = caption;
        return log_->saveAnswer;
    }
    QString openFolderName(QWidget*, const QString& caption, const QString&) override {
        log_->events << "folder|" + caption;
        return log_->folderAnswer;
    }
    bool confirm(QWidget*, const QString& caption, const QString& text) override {
        log_->events << "confirm|" + caption + "|" + text;
        return log_->confirmAnswer;
    }
    std::optional<ImageSizeChoice> askImageSize(QWidget*, QSize suggested, QSize window,
                                                double scale) override {
        log_->events << QString("size|%1x%2|window %3x%4|%5")
                            .arg(suggested.width())
                            .arg(suggested.height())
                            .arg(window.width())
                            .arg(window.height())
                            .arg(scale);
        return log_->imageSize;
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString&) override {
        log_->events << "ask|" + title;
        return log_->textAnswer;
    }
    void about(QWidget*, const QString& title, const QString& text) override {
        log_->events << "about|" + title;
        log_->aboutText = text;
    }

  private:
    std::shared_ptr<DialogLog> log_;
};

// A log of `points` points with Voltage, Current, ele_raw and ErrorCode columns; rows in
// `errorCodes` get that code. With `badChecksums` every point and the file carry wrong sums.
QString FlightGpx(int points, const QMap<int, int>& errorCodes = {}, bool badChecksums = false);
// The same with a time on every point, one second apart from 10:00:00.
QString TimedFlightGpx(int points, const QMap<int, int>& errorCodes = {});

// A character device to point links at. As root, a store that wrongly wrote through the link
// would replace the device: then it is a node of the test's own in `dir`, never /dev/null.
QString DeviceNode(const QTemporaryDir& dir);

// Records hook calls together with what the window showed at that moment.
class RecordingWindow : public MainWindow {
  public:
    RecordingWindow(MainWindowSetup setup, QStringList* events);

  protected:
    void RefreshMapView() override;

  private:
    QString snapshot(const char* hook) const;
    QStringList* events_;
};

// A window with its own settings file, recorded dialogs and a checksum switch of our choosing.
struct WindowHarness {
    explicit WindowHarness(QStringList arguments = {}, bool checksumTest = false,
                           const QString& settingsFile = {});
    ~WindowHarness();

    // Shows the window and waits for its start-up work.
    void start();
    // Loads and waits for the end; false when the load failed.
    bool load(const QString& path);
    QString write(const QString& name, const QByteArray& bytes) const;

    QTemporaryDir dir;
    // Dialogs, hooks and selections in the order they happened.
    std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
    std::unique_ptr<RecordingWindow> window;
    QString settingsPath;
};

// Clicks the first link of `browser` whose address is `href`, where it is drawn; false when
// there is none.
bool ClickLink(QTextBrowser* browser, const QString& href);

}  // namespace ts::test
