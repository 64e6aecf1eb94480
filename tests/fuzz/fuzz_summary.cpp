// Any bytes as a log: the flight summary computed as `summary` computes it, the rows handed on
// as they are read and not kept, and computed from the whole loaded table give the same
// summary block and the same logbook line; anything else is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "errorcodetexts.h"
#include "logpipeline.h"
#include "summarycommand.h"

namespace {

// The pipeline reads a file: one per process, removed at its end.
struct InputFile {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("fuzz_summary_" + std::to_string(::getpid()) + ".gpx"))
                                 .string();
    ~InputFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const InputFile input;
    static const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(TS_DATA "/errorcodes.txt");
    std::ofstream(input.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ts::PipelineOptions kept, streamed;
    kept.summary = streamed.summary = true;
    kept.errorCodes = streamed.errorCodes = &codes;
    streamed.keepRows = false;
    // Pieces of one point or of many, so that the rows come in one call or in many.
    streamed.load.chunkBytes = size % 2 ? 1 : 4096;
    streamed.load.threads = 1;
    const ts::LoadedLog a = ts::RunLoadPipeline(input.path, kept);
    const ts::LoadedLog b = ts::RunLoadPipeline(input.path, streamed);
    if (a.ok() != b.ok() || a.summary.has_value() != b.summary.has_value()) {
        std::fprintf(stderr, "the kept and the streamed load differ: %s | %s\n",
                     a.load.error.c_str(), b.load.error.c_str());
        std::abort();
    }
    if (!a.summary) return 0;
    const std::string log = "fuzz.gpx";
    const std::string blockA = ts::SummaryBlock(log, *a.summary);
    const std::string blockB = ts::SummaryBlock(log, *b.summary);
    const std::string rowA = ts::SummaryCsvRow(log, *a.summary);
    const std::string rowB = ts::SummaryCsvRow(log, *b.summary);
    if (blockA != blockB || rowA != rowB) {
        std::fprintf(stderr, "kept and streamed summaries differ:\n%s\n%s\n%s%s", blockA.c_str(),
                     blockB.c_str(), rowA.c_str(), rowB.c_str());
        std::abort();
    }
    return 0;
}
