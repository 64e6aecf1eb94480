#pragma once
// "Open in Google Earth...": the track KML file, handed to Google Earth when it is
// installed, else to the desktop's program for KML files.
#include <QString>
#include <QStringList>
#include <functional>

#include "logtable.h"
#include "trackkmlwriter.h"

class QUrl;

namespace ts {

struct KmlHandOver {
    // Starts a program with an argument list, never through a shell.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // The desktop's program for the file's type; false when there is none.
    std::function<bool(const QString& file)> openWithDesktop;

    static KmlHandOver system();
};

class GoogleEarthExport {
  public:
    static constexpr const char* kKmlMimeType = "application/vnd.google-earth.kml+xml";

    // Writes the file to `kmlPath` and hands it over. Empty result: done; otherwise the one
    // message to show (the file could not be written, or nothing could open it).
    static QString open(const LogTable& table, const QString& logPath,
                        const TrackKmlOptions& options, const QString& googleEarthCommand,
                        const QString& kmlPath,
                        const KmlHandOver& handOver = KmlHandOver::system());
    // Writes the file to `kmlPath`, the user's choice (a link there is followed); empty on
    // success, else the error naming the file.
    static QString save(const LogTable& table, const QString& logPath,
                        const TrackKmlOptions& options, const QString& kmlPath);
    // The same as open with the file in the user's private folder (PrivateTrackKmlPath).
    static QString openPrivate(const LogTable& table, const QString& logPath,
                               const TrackKmlOptions& options, const QString& googleEarthCommand);
};

}  // namespace ts
