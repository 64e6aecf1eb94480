#pragma once
// Exiv2 reading a file's EXIF tags through a descriptor of our own, for photolog/ only (Exiv2
// stays private to it): only a regular file is read, and never through an open that waits on
// a FIFO put in its place after the look at its name.
#include <exiv2/exiv2.hpp>
#include <string>

namespace ts {

// Fills `out` with the file's EXIF tags. Empty when it was read, else why not: "not a regular
// file" or "unreadable: " and the reason. `followLinks` false refuses a link.
std::string ReadExifTags(const std::string& localPath, Exiv2::ExifData& out,
                         bool followLinks = true);

}  // namespace ts
