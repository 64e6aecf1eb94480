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

bool DesktopIntegration::OpenInTextEditor(const QString& file) {
    if (file.isEmpty()) return false;
    const QString entry = DefaultEntry(QStringLiteral("text/plain"));
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (!entry.isEmpty() && !launcher.isEmpty() && QProcess::startDetached(launcher, {entry, file}))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace ts
