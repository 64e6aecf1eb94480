#include "desktopintegration.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ts {

namespace {

// The desktop entry registered for a MIME type, e.g. "org.gnome.TextEditor.desktop" for
// text/plain; empty when there is none or xdg-mime is missing.
QString DefaultEntry(const QString& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// Runs a launcher, which ends once it has started the program, and calls `failed` when it
// cannot start or ends with an error. One still running is left to end by itself.
void Launch(const QString& program, const QStringList& arguments, QObject* context,
            std::function<void()> failed) {
    auto* launcher = new QProcess();
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(launcher, &QProcess::finished, context,
                     [failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) failed();
                     });
    QObject::connect(launcher, &QProcess::errorOccurred, context,
                     [failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) failed();
                     });
    QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    QObject::connect(launcher, &QProcess::errorOccurred, launcher,
                     [launcher](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) launcher->deleteLater();
                     });
    launcher->start(program, arguments);
}

// xdg-open takes a URL, which never reads as an option; elsewhere Qt's own way.
void OpenFileWithDesktop(const QString& path, QObject* context, std::function<void()> failed) {
    const QUrl url = QUrl::fromLocalFile(path);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        Launch(xdgOpen, {url.toString(QUrl::FullyEncoded)}, context, std::move(failed));
    else if (!QDesktopServices::openUrl(url))
        failed();
}

}  // namespace

QString DesktopIntegration::FindGoogleEarthCommand() {
    return QStandardPaths::findExecutable(QStringLiteral("google-earth-pro"));
}

QString DesktopIntegration::ChecksumMarkerPath() {
    const QString windir = qEnvironmentVariable("windir");
    const QString folder = windir.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                               : windir;
    return QDir(folder).filePath(QString::fromLatin1(kChecksumMarker));
}

bool DesktopIntegration::ChecksumMarkerExists() { return QFileInfo::exists(ChecksumMarkerPath()); }

bool DesktopIntegration::OpenWithDesktop(const QString& file, const QString& mimeType) {
    // Where xdg-mime can tell, a type without a program is known before anything starts.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() &&
        DefaultEntry(mimeType).isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void DesktopIntegration::OpenInTextEditor(const QString& file, QObject* context,
                                          std::function<void()> failed) {
    if (file.isEmpty()) {
        failed();
        return;
    }
    // An absolute path starts with "/": a file named "-x.gpx" is never taken for an option.
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString entry = DefaultEntry(QStringLiteral("text/plain"));
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('-')) || launcher.isEmpty()) {
        OpenFileWithDesktop(path, context, std::move(failed));
        return;
    }
    // Called only while `context` is there.
    Launch(launcher, {entry, path}, context,
           [path, context, failed] { OpenFileWithDesktop(path, context, failed); });
}

}  // namespace ts
