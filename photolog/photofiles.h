#pragma once
// The photo folder as the photo log sees it: its photos, their names and file times.
// Photos are only ever read.
#include <QString>
#include <QStringList>
#include <optional>

namespace ts {

// The file's last modification in local time as a day count; none when it cannot be read.
std::optional<double> FileTime(const QString& path);

// The folder part of a path with its trailing separator ("" for a bare name).
QString PhotoFolder(const QString& photoPath);
// The name without its folder.
QString PhotoName(const QString& path);

// Appends folder + name for every entry of the folder (files, folders, hidden ones; no
// recursion) whose name holds "JPG" or "jpg", in the order the folder lists them.
void CollectPhotoFiles(const QString& folder, QStringList& files);

// The locale's case-insensitive text order: IMG_10.JPG before IMG_9.JPG.
void SortPhotoFiles(QStringList& files);

}  // namespace ts
