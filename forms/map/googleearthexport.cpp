/*
 * Writes a log's track as a KML file and gets it opened, reporting through a string that is empty
 * on success and otherwise holds the message to show. openPrivate picks the path and passes it to
 * open, which writes first and only then tries the launchers; save stops after writing. The
 * launchers arrive as a KmlHandOver, so a caller can put its own in place of the system's.
 */
#include "googleearthexport.h"

#include <QFile>
#include <QProcess>

#include "desktopintegration.h"

namespace ts {

KmlHandOver KmlHandOver::system() {
    KmlHandOver h;
    h.startProgram = [](const QString& program, const QStringList& arguments) {
        // True means the process started, not that it could read the file; the process lives on
        // when this program ends.
        return QProcess::startDetached(program, arguments);
    };
    h.openWithDesktop = [](const QString& file) {
        return DesktopIntegration::OpenWithDesktop(
            file, QString::fromLatin1(GoogleEarthExport::kKmlMimeType));
    };
    return h;
}

QString GoogleEarthExport::open(const LogTable& table, const QString& logPath,
                                const TrackKmlOptions& options, const QString& googleEarthCommand,
                                const QString& kmlPath, const KmlHandOver& handOver) {
    // The file sits in the user's private folder: its name is replaced, never followed.
    const std::string error =
        WriteTrackKml(table, logPath.toStdString(), options,
                      QFile::encodeName(kmlPath).toStdString(), AtomicFile::Target::ReplaceName);
    if (!error.empty()) return QString::fromStdString(error);
    // With an empty command, or one that does not start, control falls through to the desktop's
    // program.
    if (!googleEarthCommand.isEmpty() && handOver.startProgram(googleEarthCommand, {kmlPath}))
        return {};
    if (handOver.openWithDesktop(kmlPath)) return {};
    return QStringLiteral(
               "Google Earth was not found, and no program is set up to open KML files.\n"
               "The track was written to %1")
        .arg(kmlPath);
}

QString GoogleEarthExport::save(const LogTable& table, const QString& logPath,
                                const TrackKmlOptions& options, const QString& kmlPath) {
    return QString::fromStdString(WriteTrackKml(table, logPath.toStdString(), options,
                                                QFile::encodeName(kmlPath).toStdString(),
                                                AtomicFile::Target::FollowLinks));
}

QString GoogleEarthExport::openPrivate(const LogTable& table, const QString& logPath,
                                       const TrackKmlOptions& options,
                                       const QString& googleEarthCommand) {
    const TrackKmlPath kml = PrivateTrackKmlPath();
    if (!kml.error.empty()) return QString::fromStdString(kml.error);
    // The path comes as bytes in the file system's encoding; open encodes it back for writing.
    return open(table, logPath, options, googleEarthCommand, QFile::decodeName(kml.path.c_str()));
}

}  // namespace ts
