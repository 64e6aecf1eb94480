// ParseValue on any column name and cell text: "NAME\nTEXT".
#include <cstdint>
#include <string>
#include <string_view>

#include "errorcodetexts.h"
#include "errorlinelist.h"
#include "textutil.h"
#include "valuedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the texts are loaded on the first call and reused for every later input.
    static const ts::ErrorCodeTexts codes = ts::ErrorCodeTexts::load(TS_DATA "/errorcodes.txt");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t cut = bytes.find('\n');
    const std::string_view name = cut == std::string_view::npos ? bytes : bytes.substr(0, cut);
    const std::string_view text =
        cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1);
    ts::ErrorLineList lines;
    ts::DecodeState state;
    // Odd sizes decode with the code texts and even ones without, so both paths are reached. A
    // size of 9 gives the texts, and 1 + 9 % 7 = 3 as the third argument below.
    state.errorCodes = size % 2 ? &codes : nullptr;
    state.errorLines = &lines;
    ts::DecodeCell(name, ts::Trim(text), 1 + static_cast<int>(size % 7), 1, state);
    // The second call gets the untrimmed text and the same state, so it runs on whatever the first
    // left there.
    ts::DecodeCell(name, text, 2, 3, state);
    return 0;
}
