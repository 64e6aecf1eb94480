#include "desktopintegration.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ts {

namespace {

// The desktop entry registered for text/plain, e.g. "org.gnome.TextEditor.desktop".
QString DefaultTextEditorEntry() {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess query;
    query.start(xdgMime,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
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

bool DesktopIntegration::OpenInTextEditor(const QString& file) {
    if (file.isEmpty()) return false;
    const QString entry = DefaultTextEditorEntry();
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    if (!entry.isEmpty() && !launcher.isEmpty() && QProcess::startDetached(launcher, {entry, file}))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace ts
