#pragma once
// Where a photo's time comes from: the file's last modification (the default) or the
// camera's EXIF original time. The chosen photo and every other photo use the same source,
// so a camera clock offset or time zone cancels out in the anchor.
#include <QString>
#include <optional>
#include <string>

namespace ts {

enum class PhotoTimeSource { File, Exif };

struct PhotoTime {
    std::optional<double> value;  // a day count
    std::string reason;           // why there is no value
    bool noExifTime = false;      // an EXIF time was asked for: the photo holds none readable
};

// Only a regular file (links followed) has a time; nothing else is opened.
PhotoTime ReadPhotoTime(const QString& path, PhotoTimeSource source);

}  // namespace ts
