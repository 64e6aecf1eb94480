#pragma once
// The photo log dialog: the user anchors one photo to a log-table row (by row, by GPS time
// or by the difference between photo time and GPS time), and a run matches every photo of
// its folder and writes the photo log. It only reads the log table and the photos.
#include <QDialog>
#include <atomic>
#include <vector>

#include "mapmarks.h"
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

    // Sets the table and the start position (the selected row; row 1 before any selection),
    // then shows the dialog modally.
    int openOn(const LogTable& table, const QString& logFile, int selectedRow);
    // The same without showing it.
    void prepare(const LogTable& table, const QString& logFile, int selectedRow);

    // The program's way to set the start position: the handler runs as after a user's edit.
    void setStartPosition(int row);
    void choosePhoto();
    void startPhotoRun();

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

  public slots:
    void done(int result) override;

  protected:
    // Key preview: Escape anywhere in the dialog sets the abort flag.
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
    std::atomic<bool> abort_{false};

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
};

}  // namespace ts
