#pragma once
// The texts of the spoken events the controller logs in its "Speak" value.
#include <array>
#include <string_view>

namespace ts {

struct EventText {
    int key;
    const char* text;
};

// In logger order; the record with key 0 ends the table and never matches.
extern const std::array<EventText, 37> kEventTexts;

// The text of the first record whose key is `key`, or nullptr when there is none.
const char* EventTextFor(int key);

}  // namespace ts
