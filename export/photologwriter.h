#pragma once
// The photo log files: Agisoft (tab-separated text), Pix4D (comma-separated text) and KML.
// The text formats collect their lines while photos are added; KML keeps the records. Either
// way the file is written whole at the finish.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "photologdata.h"

namespace ts {

enum class PhotoLogFormat { Agisoft = 0, Pix4D = 1, Kml = 2 };

class PhotoLogWriter {
  public:
    using Message = std::function<void(const std::string& line)>;

    // Starts the output: the two header lines of a text format. `height` chooses what the
    // Height_Baro column holds; its name stays, as the tools' import settings know it.
    explicit PhotoLogWriter(PhotoLogFormat format, PhotoHeight height = PhotoHeight::Baro);

    // One matched photo, in the order of the run. Returns why the format cannot take it
    // (Agisoft: a tab or line break in a field), or nothing when it was added. Pix4D quotes a
    // field that holds a comma, a double quote or a line break.
    std::string add(PhotoLogData record, std::string_view photoName);

    // Writes `fileName` (the KML format with its extension replaced by ".kml"). After an abort
    // only the KML format writes. Empty result: done; otherwise the error text, and nothing
    // was written.
    std::string finish(const std::string& fileName, bool aborted, const Message& message);

    // The file that finish() writes for that name.
    static std::string outputFileName(const std::string& fileName, PhotoLogFormat format);

    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<PhotoLogData>& records() const { return records_; }

  private:
    PhotoLogFormat format_;
    PhotoHeight height_;
    std::vector<std::string> lines_;
    std::vector<PhotoLogData> records_;
};

// The name with its last extension replaced by ".kml", or ".kml" appended when it has none.
std::string KmlFileName(std::string_view fileName);

// The whole KML file text for the records.
std::string KmlPhotoLogText(const std::vector<PhotoLogData>& records);

struct KmlPhotoLogResult {
    std::string fileName;  // the file written
    std::string error;     // empty when written
};
KmlPhotoLogResult WriteKmlPhotoLog(const std::string& fileName,
                                   const std::vector<PhotoLogData>& records);

}  // namespace ts
