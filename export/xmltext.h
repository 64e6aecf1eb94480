#pragma once
// Text written into XML files as character data or attribute values.
#include <string>
#include <string_view>

namespace ts {

// "&", "<" and ">" as entities; in an attribute value '"' too. Everything else as it is.
std::string XmlEscape(std::string_view text, bool attribute = false);

}  // namespace ts
