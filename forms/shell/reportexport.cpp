#include "reportexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "chartdefinition.h"
#include "flightreport.h"
#include "inifile.h"
#include "settingsstore.h"
#include "shownlog.h"
#include "tilecache.h"
#include "userdialogs.h"

namespace ts {

ReportExport::ReportExport(const ShownLog& shown, const SettingsStore& settings,
                           UserDialogs& dialogs, std::function<QWidget*()> dialogParent,
                           std::function<QString()> folder, QObject* parent)
    : QObject(parent),
      shown_(shown),
      settings_(settings),
      dialogs_(dialogs),
      dialogParent_(std::move(dialogParent)),
      folder_(std::move(folder)) {}

void ReportExport::exportReport() {
    if (!shown_.hasLog() || !shown_.log().summary) return;
    const QString suggestion =
        folder_() + QLatin1Char('/') + QFileInfo(shown_.path()).completeBaseName() + ".pdf";
    const QString path =
        dialogs_.saveFileName(dialogParent_(), suggestion, QStringLiteral("PDF document (*.pdf)"),
                              QStringLiteral("Export flight report"));
    if (path.isEmpty()) return;
    // The charts of the default chart file, as the tool draws them: both give the same report.
    FlightReportInput input;
    input.log = &shown_.log();
    input.logPath = shown_.path();
    input.errorCodes = &shown_.errorCodes();
    if (const QString ini = ShownLog::DefaultChartFile(); !ini.isEmpty())
        input.charts = ReadChartDefinitions(IniFile::load(QFile::encodeName(ini).toStdString()));
    FlightReportOptions options;
    // The paper of the user's country: Letter where inches are the measure.
    if (QLocale().measurementSystem() == QLocale::ImperialUSSystem)
        options.paper = ReportPaper::Letter;
    options.created =
        ReportCreationTime(&*shown_.log().summary, qgetenv("SOURCE_DATE_EPOCH").constData());
    // The map's own source: what the map has shown is what the report can draw on.
    options.tiles = ReportTilesOf(settings_.loadMapView().tileChoice(), TileCache::DefaultFolder());
    const QString error = WriteFlightReport(input, options, path);
    if (!error.isEmpty())
        dialogs_.critical(dialogParent_(), QStringLiteral("ERROR"), error);
    else
        emit note(QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
}

}  // namespace ts
