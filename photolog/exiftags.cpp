#include "exiftags.h"

#include <optional>

#include "exiftime.h"
#include "platform.h"
#include "textutil.h"

namespace ts {

std::string ReadExifTags(const std::string& localPath, Exiv2::ExifData& out, bool followLinks) {
    MuteExiv2Log();
    std::string error;
    const std::optional<os::InputFile> file =
        os::InputFile::OpenRegular(localPath, error, followLinks);
    if (!file) return error == os::kNotRegularFile ? error : "unreadable: " + error;
    // Exiv2 opens files by name: the descriptor's own name opens this very file, whatever has
    // taken its path since. Without /proc the path has to do.
    const std::string name = file->ownName(localPath);
    try {
        // Opens the file for reading only ("rb"); nothing is ever written back.
        const auto image = Exiv2::ImageFactory::open(name);
        image->readMetadata();
        out = image->exifData();
    } catch (const std::exception& e) {
        return "unreadable: " + ReplaceAll(Trim(e.what()), name, localPath);
    }
    return {};
}

}  // namespace ts
