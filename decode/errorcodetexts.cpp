#include "errorcodetexts.h"

#include "numbertext.h"
#include "textfilelines.h"

namespace ts {

ErrorCodeTexts ErrorCodeTexts::load(const std::string& path) {
    return ErrorCodeTexts(ReadTextLines(path));
}

std::string ErrorCodeTexts::text(int code) const {
    std::string out;
    appendText(out, code);
    return out;
}

void ErrorCodeTexts::appendText(std::string& out, int code) const {
    out += IntToText(code);
    if (code >= 0 && code < size()) {
        out += ": ";
        out += lines_[static_cast<size_t>(code)];
    }
}

}  // namespace ts
