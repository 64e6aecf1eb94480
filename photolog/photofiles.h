#pragma once
// The photo folder as the photo log sees it: its photos, their names and file times.
// Photos are only ever read.
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// The file's last modification in local time as a day count; none when it cannot be read.
std::optional<double> FileTime(const QString& path);

// Why the path is no file to read a photo from: "not found", "a broken link", "not a regular
// file" (a folder, FIFO or device), or why it cannot be looked at. Empty for a regular file,
// links followed. Nothing is opened.
std::string PhotoFileProblem(const QString& path);

// The folder part of a path with its trailing separator ("" for a bare name).
QString PhotoFolder(const QString& photoPath);
// The name without its folder.
QString PhotoName(const QString& path);

// The photo log's file, as local bytes: an absolute output name as it is, any other in the
// chosen photo's folder.
std::string PhotoLogFileName(const QString& photoPath, const std::string& outputName);

struct PhotoFile {
    QString path;            // folder + name
    bool nameIsUtf8 = true;  // false: the name's bytes show as U+FFFD and cannot be opened
};

// Whether the name is a photo's: it ends ".jpg" or ".jpeg", in any case.
bool IsPhotoName(std::string_view name);

// Appends every entry of the folder (files, folders, hidden ones; no recursion) with a photo's
// name, in the order the folder lists them.
void CollectPhotoFiles(const QString& folder, std::vector<PhotoFile>& files);

// The locale's case-insensitive text order: IMG_10.JPG before IMG_9.JPG.
void SortPhotoFiles(std::vector<PhotoFile>& files);

}  // namespace ts
