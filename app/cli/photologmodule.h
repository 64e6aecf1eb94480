#pragma once
// How the tool calls the photo log module.
#include <ostream>
#include <string>
#include <vector>

inline constexpr const char* kTsPhotoLogModule = "trackscope2-photolog.so";
inline constexpr const char* kTsPhotoLogEntry = "TsRunPhotoLogCommand";
// Returned with usageError set: the tool reports it as its own usage error.
inline constexpr int kTsPhotoLogUsageError = -2;

struct TsPhotoLogCall {
    const std::vector<std::string>* raw;
    std::ostream* out;
    std::ostream* err;
    std::string* usageError;
};

extern "C" {
using TsPhotoLogEntry = int (*)(const TsPhotoLogCall*);
}
