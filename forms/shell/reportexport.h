#pragma once
// "File > Export flight report...": the shown log's report as a PDF where the user chooses, with
// the default chart file's charts (as the tool draws them) over the map's own tile source.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace ts {

class SettingsStore;
class ShownLog;
class UserDialogs;

class ReportExport : public QObject {
    Q_OBJECT
  public:
    // Everything outlives it; `folder` gives where the file dialog starts.
    ReportExport(const ShownLog& shown, const SettingsStore& settings, UserDialogs& dialogs,
                 std::function<QWidget*()> dialogParent, std::function<QString()> folder,
                 QObject* parent);

    void exportReport();

  signals:
    // A passing note for the status bar.
    void note(const QString& text);

  private:
    const ShownLog& shown_;
    const SettingsStore& settings_;
    UserDialogs& dialogs_;
    std::function<QWidget*()> dialogParent_;
    std::function<QString()> folder_;
};

}  // namespace ts
