#pragma once
// trackscope2-cli kml: the track KML file that "Open in Google Earth..." hands over.
#include <ostream>
#include <string>

#include "logpipeline.h"

namespace ts {

struct KmlCommandOptions {
    std::string output;  // empty: the temporary-folder path the window uses
    bool extrude = false;
    bool rawGps = false;  // used only when the log has ele_raw, as in the window
};

// Loads the log, writes the file whole and prints its path. Exit status 0, or 1 when the log
// cannot be read or the file cannot be written.
int RunKmlCommand(const std::string& logPath, PipelineOptions pipeline,
                  const KmlCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ts
