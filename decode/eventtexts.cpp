#include "eventtexts.h"

namespace ts {

// The spellings are the logger's own, typos included.
const std::array<EventText, 37> kEventTexts = {{
    {1, "ERR_CALIBARTION"},
    {2, "ERR_RECEICER"},
    {3, "ERR_DATABUS"},
    {4, "ERR_NAVI"},
    {5, "ERROR"},
    {6, "ERR_COMPASS"},
    {7, "ERR_SENSOR"},
    {8, "ERR_GPS"},
    {9, "ERR_MOTOR"},
    {10, "BL_MAX"},
    {11, "ALTI_REACHED"},
    {12, "WP_REACHED"},
    {13, "NEXT_WP"},
    {14, "LANDING"},
    {15, "GPS_FIX"},
    {16, "UNDERVOLTAGE"},
    {17, "GPS_HOLD"},
    {18, "GPS_HOME"},
    {19, "GPS_OFF"},
    {20, "BEEP"},
    {21, "VELDRONA"},
    {22, "CAPACITY"},
    {23, "CF_OFF"},
    {24, "CALIBRATE"},
    {25, "MAX_RANGE"},
    {26, "MAX_ALTITUDE"},
    {38, "VD_OFF"},
    {39, "ALTITUDE_ON "},
    {40, "ALTITUDE_OFF"},
    {46, "CF_ON"},
    {47, "SINKING"},
    {48, "RISING"},
    {49, "HOLDING"},
    {50, "GPS_ON"},
    {51, "FOLLOWING"},
    {52, "STARTING"},
    {0, ""},
}};

const char* EventTextFor(int key) {
    for (const EventText& e : kEventTexts) {
        if (e.key == 0) break;
        if (e.key == key) return e.text;
    }
    return nullptr;
}

}  // namespace ts
