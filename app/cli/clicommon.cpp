#include "clicommon.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "chartfiles.h"
#include "datafiles.h"
#include "numbers.h"
#include "platform.h"

namespace ts {

Args parseArgs(const std::vector<std::string>& raw, const CommandOptions& options) {
    const std::vector<std::string>& valued = options.valued;
    const std::vector<std::string>& switches = options.switches;
    Args a;
    a.command = raw.empty() ? "" : raw[0];
    for (size_t i = 1; i < raw.size(); ++i) {
        const std::string& s = raw[i];
        const bool isValued = std::find(valued.begin(), valued.end(), s) != valued.end();
        const bool isSwitch = std::find(switches.begin(), switches.end(), s) != switches.end();
        if (isValued) {
            if (i + 1 >= raw.size()) throw UsageError{s + " needs a value"};
            a.options[s] = raw[++i];
        } else if (isSwitch) {
            a.options[s] = "";
        } else if (s.size() > 1 && s[0] == '-' &&
                   !(s.size() > 1 && std::isdigit(static_cast<unsigned char>(s[1])))) {
            throw UsageError{"unknown option " + s};
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

const std::string& logArg(const Args& a) {
    if (a.positional.size() != 1) throw UsageError{a.command + " needs exactly one LOG file"};
    return a.positional[0];
}

const Args& checkedOutput(const Args& a) {
    if (!a.has("-o")) return a;
    const std::string out = a.get("-o");
    if (out.empty()) throw UsageError{"-o needs a file name"};
    std::error_code ec;
    if (std::filesystem::equivalent(os::PathOf(out), os::PathOf(logArg(a)), ec))
        throw UsageError{out + ": the output would replace the log itself"};
    return a;
}

std::string ChartFileArg(const Args& a) {
    if (a.has("--ini")) {
        if (!std::filesystem::is_regular_file(os::PathOf(a.get("--ini"))))
            throw UsageError{a.get("--ini") + ": chart definition file not found"};
        return a.get("--ini");
    }
    for (const std::string& folder : DataFolders())
        if (std::string ini = DefaultChartFile(folder); !ini.empty()) return ini;
    return {};
}

void LoadErrorCodes(const Args& a, CommandContext& context) {
    const std::string path =
        a.has("--errorcodes") ? a.get("--errorcodes") : FindDataFile("errorcodes.txt");
    if (a.has("--errorcodes") && !std::filesystem::is_regular_file(os::PathOf(path)))
        throw UsageError{path + ": error code file not found"};
    context.errorCodes = ErrorCodeTexts::load(path);
}

uint16_t SeedArg(const Args& a) {
    if (!a.has("--seed")) return 0;
    const auto v = ReadInteger(a.get("--seed"));
    if (!v || *v < 0 || *v > 0xFFFF) throw UsageError{"--seed takes a number from 0 to 65535"};
    return static_cast<uint16_t>(*v);
}

PipelineOptions CommandPipelineOptions(const Args& a, CommandContext& context) {
    LoadErrorCodes(a, context);
    PipelineOptions options;
    options.errorCodes = &context.errorCodes;
    options.checksum.seed = SeedArg(a);
    return options;
}

}  // namespace ts
