#pragma once
// The photo log dialog: the user anchors one photo to a log-table row (by row, by GPS time
// or by the difference between photo time and GPS time), and a run matches every photo of
// its folder and writes the photo log. It only reads the log table and the photos. The run
// (export/photologjob) goes on a thread of its own; the dialog shows its messages and progress
// and stays open until it has ended.
#include <QDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <memory>
#include <vector>

#include "mapmarks.h"
#include "photologjob.h"
#include "phototime.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace ts {

class LogTable;
class SettingsStore;
class UserDialogs;

class PhotoLogDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "Create photo logfile";
    static constexpr const char* kNoAnchorText =
        "GPS time not found - Please insert a valid time or index !";

    // The store and the dialogs must outlive every opening of the dialog.
    PhotoLogDialog(SettingsStore& settings, UserDialogs& dialogs, QWidget* parent = nullptr);
    // Cancels a run still going and waits for its thread, which reads the table.
    ~PhotoLogDialog() override;

    // Sets the table and the start position (the selected row; row 1 before any selection),
    // then shows the dialog modally. No run reads the table once it returns.
    int openOn(const LogTable& table, const QString& logFile, int selectedRow);
    // The same without showing it.
    void prepare(const LogTable& table, const QString& logFile, int selectedRow);

    // The program's way to set the start position: the handler runs as after a user's edit.
    void setStartPosition(int row);
    void choosePhoto();
    // Starts a run and returns; running() until it has ended. Nothing while one is going.
    void startPhotoRun();
    // The run ends after its photo and writes no photo log. Closing the dialog cancels too.
    void cancelPhotoRun();

    bool running() const { return running_; }
    // False (the start position shown red) when the last search of the anchor row failed.
    bool anchorFound() const { return anchorFound_; }

    QLineEdit* photoFileEdit() const { return photoFile_; }

  signals:
    // A run wrote its photo log: where the photos it placed were taken.
    void photosPlaced(const std::vector<ts::PhotoMark>& photos);

  public:
    QLabel* fileTimeLabel() const { return fileTime_; }
    QComboBox* timeSourceBox() const { return timeSource_; }
    QCheckBox* interpolateBox() const { return interpolate_; }
    QSpinBox* maxGapBox() const { return maxGap_; }
    QSpinBox* startPositionBox() const { return startPosition_; }
    QTimeEdit* gpsTimePicker() const { return gpsTime_; }
    QRadioButton* diffPositiveButton() const { return diffPositive_; }
    QRadioButton* diffNegativeButton() const { return diffNegative_; }
    QTimeEdit* timeDiffPicker() const { return timeDiff_; }
    QLineEdit* outputNameEdit() const { return outputName_; }
    QComboBox* dataFormatBox() const { return dataFormat_; }
    QComboBox* heightBox() const { return height_; }
    QCheckBox* writeExifBox() const { return writeExif_; }
    QLineEdit* exifFolderEdit() const { return exifFolder_; }
    QProgressBar* progressBar() const { return progress_; }
    QPlainTextEdit* messages() const { return messages_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* cancelButton() const { return cancel_; }

  public slots:
    void done(int result) override;

  protected:
    // Key preview: Escape anywhere in the dialog stops a run.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildLayout();
    void applySettings();
    void saveSettings();
    void startPositionChanged();
    void gpsTimeChanged();
    void timeDiffChanged();
    void setAnchorFound(bool found);
    void setRunning(bool running);
    struct Run;
    void showProgress(int done, int total);
    void photoRunEnded();
    // Cancels a run still going and waits for it, reporting nothing: the window goes.
    void stopPhotoRun();
    PhotoTimeSource timeSource() const;
    double chosenPhotoTime() const;
    // The chosen photo's time of day from the chosen source, or why it has none.
    void showChosenPhotoTime();
    void addMessage(const QString& line);

    SettingsStore& settings_;
    UserDialogs& dialogs_;
    const LogTable* table_ = nullptr;
    QString logFile_;
    bool anchorFound_ = true;
    bool running_ = false;
    std::shared_ptr<Run> run_;
    QFutureWatcher<PhotoLogJobResult> job_;
    QPointer<QWidget> focused_;  // before the run: Start's disabling would move the focus
    bool closeWhenEnded_ = false;
    int closeResult_ = 0;

    QLineEdit* photoFile_ = nullptr;
    QToolButton* browse_ = nullptr;
    QLabel* fileTime_ = nullptr;
    QComboBox* timeSource_ = nullptr;
    QCheckBox* interpolate_ = nullptr;
    QSpinBox* maxGap_ = nullptr;
    QSpinBox* startPosition_ = nullptr;
    QTimeEdit* gpsTime_ = nullptr;
    QRadioButton* diffPositive_ = nullptr;
    QRadioButton* diffNegative_ = nullptr;
    QTimeEdit* timeDiff_ = nullptr;
    QLineEdit* outputName_ = nullptr;
    QComboBox* dataFormat_ = nullptr;
    QComboBox* height_ = nullptr;
    QCheckBox* writeExif_ = nullptr;
    QLineEdit* exifFolder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* messages_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace ts
