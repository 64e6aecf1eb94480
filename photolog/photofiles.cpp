#include "photofiles.h"

#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "datetimevalue.h"
#include "platform.h"

namespace ts {

std::optional<double> FileTime(const QString& path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid()) return std::nullopt;
    static const QDate kDayZero(1899, 12, 30);
    return static_cast<double>(kDayZero.daysTo(modified.date())) +
           modified.time().msecsSinceStartOfDay() / kMsPerDay;
}

std::string PhotoFileProblem(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    using Kind = os::Node::Kind;
    const Kind kind = os::Inspect(name, true).kind;
    if (kind != Kind::Missing) return kind == Kind::Regular ? std::string() : "not a regular file";
    const int error = errno;
    if (error == ENOENT && os::Inspect(name, false).kind != Kind::Missing) return "a broken link";
    if (error == ENOENT || error == ENOTDIR) return "not found";
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

QString PhotoFolder(const QString& photoPath) {
    return photoPath.left(photoPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PhotoName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

std::string PhotoLogFileName(const QString& photoPath, const std::string& outputName) {
    if (os::IsAbsolute(outputName)) return outputName;
    return QFile::encodeName(PhotoFolder(photoPath)).toStdString() + outputName;
}

bool IsPhotoName(std::string_view name) {
    for (const std::string_view suffix : {".jpg", ".jpeg"}) {
        if (name.size() < suffix.size()) continue;
        const std::string_view end = name.substr(name.size() - suffix.size());
        if (std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
            }))
            return true;
    }
    return false;
}

void CollectPhotoFiles(const QString& folder, std::vector<PhotoFile>& files) {
    // Not QDirIterator: it leaves out every name that is not UTF-8 without a word.
    const QByteArray local = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    for (const std::string& entry : os::FolderNames(local.toStdString())) {
        if (!IsPhotoName(entry)) continue;
        const QByteArray name = QByteArray::fromStdString(entry);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(name);
        files.push_back({folder + text, !utf8.hasError()});
    }
}

void SortPhotoFiles(std::vector<PhotoFile>& files) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(files.begin(), files.end(), [&](const PhotoFile& a, const PhotoFile& b) {
        return collator.compare(a.path, b.path) < 0;
    });
}

}  // namespace ts
