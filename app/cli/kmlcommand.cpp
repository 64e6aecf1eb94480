#include "kmlcommand.h"

#include "trackkmlwriter.h"

namespace ts {

int RunKmlCommand(const LoadedLog& log, const std::string& logPath,
                  const KmlCommandOptions& options, std::ostream& out, std::ostream& err) {
    TrackKmlOptions kml;
    kml.extrude = options.extrude;
    kml.rawGpsAltitude = options.rawGps && log.useRawGpsAvailable;
    const std::string path = options.output.empty() ? TrackKmlPath() : options.output;
    const std::string error = WriteTrackKml(log.load.table, logPath, kml, path);
    if (!error.empty()) {
        err << error << "\n";
        return 1;
    }
    out << path << "\n";
    return 0;
}

}  // namespace ts
