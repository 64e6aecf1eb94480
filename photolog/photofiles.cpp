#include "photofiles.h"

#include <QCollator>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

#include "datetimevalue.h"

namespace ts {

std::optional<double> FileTime(const QString& path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid()) return std::nullopt;
    static const QDate kDayZero(1899, 12, 30);
    return static_cast<double>(kDayZero.daysTo(modified.date())) +
           modified.time().msecsSinceStartOfDay() / kMsPerDay;
}

QString PhotoFolder(const QString& photoPath) {
    return photoPath.left(photoPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PhotoName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

void CollectPhotoFiles(const QString& folder, QStringList& files) {
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.contains(QLatin1String("JPG")) || name.contains(QLatin1String("jpg")))
            files << folder + name;
    }
}

void SortPhotoFiles(QStringList& files) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

}  // namespace ts
