#include "errorcodetexts.h"

#include "textfilelines.h"
#include "textutil.h"

namespace ts {

ErrorCodeTexts ErrorCodeTexts::load(const std::string& path) {
    return ErrorCodeTexts(ReadTextLines(path));
}

std::string ErrorCodeTexts::text(int code) const {
    std::string out = IntToText(code);
    if (code >= 0 && code < size()) {
        out += ": ";
        out += lines_[static_cast<size_t>(code)];
    }
    return out;
}

}  // namespace ts
