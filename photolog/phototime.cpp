#include "phototime.h"

#include "exiftime.h"
#include "photofiles.h"

namespace ts {

PhotoTime ReadPhotoTime(const QString& path, PhotoTimeSource source) {
    if (source == PhotoTimeSource::Exif) {
        ExifTime exif = ReadExifTime(path);
        return {exif.value, std::move(exif.reason), exif.missing};
    }
    if (std::string problem = PhotoFileProblem(path); !problem.empty())
        return {std::nullopt, std::move(problem)};
    const auto time = FileTime(path);
    return {time, time ? std::string() : "no file time"};
}

}  // namespace ts
