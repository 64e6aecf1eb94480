/*
 * Checks how one log cell is turned into display text, a flag, an entry in the list of error lines
 * and a share of the error count. A column name is mapped to a rule, and DecodeCell applies that
 * rule to the cell's text while writing its side effects into a DecodeState. That state points at
 * the error texts and the list and carries the running count, so the effects of one call stay for
 * the next unless a test resets them. A table of cells fixes exact results, smaller tests cover
 * rule order, null pointers and lookups, and a seeded random run checks limits that must hold for
 * junk input.
 */
#include "valuedecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "errorcodetexts.h"
#include "eventtexts.h"

using namespace ts;

namespace {

// The degree sign as its two UTF-8 bytes. As a literal of its own, its last hex escape cannot
// swallow a hex digit from the literal joined after it.
#define DEG "\xC2\xB0"

struct Case {
    const char* name;
    const char* text;
    const char* expected;
    // Rows that leave this out expect no flag. For the navigation flags it depends on bit 0x80
    // being clear: 1 and 16 give GPS_NOK and the flag, 129 and 255 do not.
    Flag flag = Flag::None;
    // Kept apart from the flag because a flag does not imply an entry: a magnet field of 75 is a
    // warning that is recorded, a compass difference is a warning that is not.
    bool recorded = false;
    // Errors this cell adds to the running count. One cell can add two, as "0x10,0x04" does, and
    // "0x23,0x00" is flagged and recorded yet adds none.
    int counted = 0;
};

constexpr Flag G = Flag::GpsWarning, E = Flag::Error, W = Flag::Warning, M = Flag::MotorEvent;

// Some results worked out: Altimeter 1234 with a non-numeric second part is divided by 20, giving
// 61,70 m; without one the value stands as metres. Compass takes second minus first, wrapped into
// -180 to below 180: 10;300 gives 290, so -70, while 350;10 gives 20, too small to be shown. Motor
// power is a share of 255 cut to a whole percent, so 249 is 97,6 and shows 97 %, but 250 and 254
// show 100 %. GroundSpeed is divided by 100 with halves rounded away from zero, so 5 becomes 0,1
// m/s.
const Case kCases[] = {
    // No rule: unchanged.
    {"time", "2019-05-12T10:22:33Z", "2019-05-12T10:22:33Z"},
    {"Lat", "48,1234", "48,1234"},
    {"current", "12,5", "12,5"},  // names are matched with case
    {"NCFlag ", "1", "1"},
    // 1 navigation flags
    {"NCFlag", "129", "129: FREE "},
    {"NCFlag", "1", "1: FREE GPS_NOK ", G},
    {"NCFlags", "255", "255: FREE PH CH RANGE TARGET_REACHED MANUAL "},
    {"NCFlags", "16", "16: GPS_NOK ", G},
    {"NCFlag", "0x80", "0x80: "},
    {"NCFlag", "abc", "abc"},
    // 2 error code
    {"ErrorCode", "0", "0: No error"},
    {"ErrorCode", "1", "1: Compass fault", E, true, 1},
    {"ErrorCode", "3", "3", E, true, 1},
    {"ErrorCode", "-1", "-1"},
    {"ErrorCode", "E5", "E5"},
    // 3 magnet field
    {"MagnetField", "76", "76 %"},
    {"MagnetField", "124", "124 %"},
    {"MagnetField", "75", "75 %", W, true},
    {"MagnetField", "125", "125 %", W, true},
    {"MagnetField", "0100", "100 %"},
    {"MagnetField", "1,5", "1,5"},
    // 4 flight time
    {"FlightTime", "125", "2:05"},
    {"FlightTime", "3600", "60:00"},
    {"FlightTime", "59", "0:59"},
    {"FlightTime", "12,5", "12,5"},
    // 5, 6 the cell text with its unit, never read
    {"Voltage", "15,2", "15,2 V"},
    {"Voltage", "abc", "abc V"},
    {"Current", "12,5", "12,5 A"},
    // 7 scaled currents, 8 temperatures
    {"M1_Current", "125", "12,5 A"},
    {"M12_Current", "0,5", "0,1 A"},
    {"M1_Current_Temp", "125", "12,5 A"},  // "Current" is tried before "_Temp"
    {"M1_Current", "abc", "abc"},
    {"M1_Current", "1e300", "1e300"},  // too large for a 32-bit float
    {"BL3_Temp", "24,5", "25 " DEG " C"},
    {"BL1_Temp", "-3,5", "-4 " DEG " C"},
    {"BL1_Temp", "", ""},
    // 9 compass
    {"Compass", "100;200;7", "100 | 200 | 7 Diff:100", W},
    {"Compass", "100;120;7", "100 | 120 | 7"},
    {"Compass", "10;300", "10 | 300 Diff:-70", W},
    {"Compass", "350;10;0", "350 | 10 | 0"},
    {"Compass", "0;180", "0 | 180 Diff:-180", W},
    {"Compass", "123", "123"},
    {"Compass", "123;", "123;"},
    {"Compass", "123,5;80,25", "123,5 | 80,25"},
    {"Compass", "a;b;c", "a | b | c"},
    {"Compass", ";;", " |  | "},
    // 10 elevation
    {"ele", "61,7", "61,70 m"},
    {"ele_raw", "123,456", "123,46 m"},
    {"ele", "-0,001", "0,00 m"},
    {"ele", "abc", "abc"},
    // 11 altimeter
    {"Altimeter", "500", "500 m"},
    {"Altimeter", "500,", "500, m"},
    {"Altimeter", "25,00", "25,00 m"},  // a logged "25.00": metres
    {"Altimeter", "-2,5", "-2,5 m"},
    {"Altimeter", "1234,'+'", "61,70 m   up   "},
    {"Altimeter", "1234,'-'", "61,70 m  down  "},
    {"Altimeter", "1234,'='", "61,70 m   == "},
    {"Altimeter", "1234,' '", "61,70 m   "},
    {"Altimeter", "1234,'v'", "61,70 m NC:down"},
    {"Altimeter", "1234,'^'", "61,70 m NC: up"},
    {"Altimeter", "1234,'x'", "61,70 m landed "},
    {"Altimeter", "1234,+", "61,70 m landed "},
    {"Altimeter", "1234,'+',9", "61,70 m   up   "},
    {"Altimeter", "-20,'-'", "-1,00 m  down  "},
    {"Altimeter", "abc,'+'", "abc,'+'"},
    // 12 angles
    {"NickAngle", "60", "60,0 " DEG},
    {"NickAngle", "60,1", "60,1 " DEG, W},
    {"RollAngle", "-60", "-60,0 " DEG},
    {"RollAngle", "-60,1", "-60,1 " DEG, W},
    {"RollAngle", "-12,34", "-12,3 " DEG},
    {"NickAngle", "abc", "abc"},
    // 13, 14, 16 integers
    {"TargetBearing", "007", "7 " DEG},
    {"Course", "359", "359 " DEG},
    {"Course", "1,5", "1,5"},
    {"Capacity", "1500", "1500 mAh"},
    {"FC_I2C_ErrorCounter", "007", "7"},
    {"FC_SPI_ErrorCounter", "x", "x"},
    // 15 available motor power
    {"AvaiableMotorPower", "255", "100 %"},
    {"AvaiableMotorPower", "254", "100 %"},
    {"AvaiableMotorPower", "250", "100 %"},
    {"AvaiableMotorPower", "251", "98 %"},
    {"AvaiableMotorPower", "249", "97 %", W},
    {"AvaiableMotorPower", "200", "78 %", W},
    {"AvaiableMotorPower", "0", "0 %", W},
    {"AvaiableMotorPower", "40", "MOTOR RESTART", M, true},
    {"AvaiableMotorPower", "100", "OVERCURRENT or SHORT-CIRCUIT", M, true},
    {"AvaiableMotorPower", "39", "5x MOTOR RESTART ", M, true},
    {"AvaiableMotorPower", "x", "x"},
    // 17, 18 scaled integers
    {"GroundSpeed", "123", "1,2 m/s"},
    {"GroundSpeed", "5", "0,1 m/s"},
    {"VerticalSpeed", "-250", "-2,5 m/s"},
    {"TargetDistance", "125", "12,5 m"},
    {"TargetDistance", "12,5", "12,5"},
    // 19 spoken events
    {"Speak", "0", ""},
    {"Speak", "21", "VELDRONA"},
    {"Speak", "39", "ALTITUDE_ON "},
    {"Speak", "1", "ERR_CALIBARTION"},
    {"Speak", "2", "ERR_RECEICER"},
    {"Speak", "52", "STARTING"},
    {"Speak", "27", "27"},
    {"Speak", "-1", "-1"},
    {"Speak", "x", "x"},
    // 20 flight-control flags
    {"FCFlags2", "0x00,0x00", "0x00,0x00: MOT OFF NOFLY "},
    {"FCFlags2", "0x10,0x04", "0x10,0x04: MOT OFF NOFLY EMERG_LAND FAILSAFE ", E, true, 2},
    {"FCFlags2", "0x23,0x00", "0x23,0x00: LOWBAT ", E, true, 0},
    {"FCFlags2", "0x4F,0x00", "0x4F,0x00: CAL. START UP "},
    {"FCFlags2", "0x83,0x00", "0x83,0x00: DN "},
    {"FCFlags2", "0xC3,0x1B", "0xC3,0x1B: CF AH O1 O2 "},
    {"FCFlags2", "0x03,0xE0", "0x03,0xE0: "},
    {"FCFlags2", "0x10", "0x10", E, true, 1},  // second byte missing: first byte's flag stays
    {"FCFlags2", "0x30,zz", "0x30,zz", E, true, 1},
    {"FCFlags2", "zz,0x04", "zz,0x04"},
    {"FCFlags2", "", ""},
};

// GoogleTest builds a new fixture for each test, so the list and the count start empty and no test
// sees what another recorded.
class ValueDecoder : public ::testing::Test {
  protected:
    // A text's position is its code. Only 0 and 1 have one here, so code 3 in the table shows as a
    // bare number but still counts as an error.
    ErrorCodeTexts codes{{"No error", "Compass fault"}};
    ErrorLineList lines;
    // Holds pointers to the two members above, so a test that changes the list or nulls a pointer
    // affects the next decode directly.
    DecodeState state{&codes, &lines};
};

}  // namespace

TEST_F(ValueDecoder, DecodesEveryRule) {
    for (const Case& c : kCases) {
        // Names the row in a failure message, since all rows share the same expectations below.
        SCOPED_TRACE(std::string(c.name) + " '" + c.text + "'");
        // All rows decode into the same cell position, so an entry left by the row before would
        // make the contains and size checks fail.
        lines.clear();
        // DecodeCell adds to this count and does not reset it; without the zero, the comparison
        // with the row's own share would fail.
        state.errorCount = 0;
        const DecodedCell d = DecodeCell(c.name, c.text, 4, 7, state);
        EXPECT_EQ(d.text, c.expected);
        EXPECT_EQ(d.flag, c.flag);
        EXPECT_EQ(d.recorded, c.recorded);
        EXPECT_EQ(lines.contains(4, 7), c.recorded);
        // Together with the check above, this shows that the cell itself was recorded and nothing
        // else was.
        EXPECT_EQ(lines.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(d.counted, c.counted);
        EXPECT_EQ(state.errorCount, c.counted);
    }
}

// Name patterns overlap, so the first match wins: the exact "Current" keeps its own rule, while
// "M1_Current" falls to the scaled one. "Temp" without the underscore matches nothing.
TEST_F(ValueDecoder, RuleOrderDecides) {
    EXPECT_EQ(RuleForColumn("Current"), Rule::Current);
    EXPECT_EQ(RuleForColumn("M1_Current"), Rule::ScaledCurrent);
    EXPECT_EQ(RuleForColumn("BL1_Temp"), Rule::Temperature);
    EXPECT_EQ(RuleForColumn("ele_raw"), Rule::Elevation);
    EXPECT_EQ(RuleForColumn("Temp"), Rule::None);
    EXPECT_EQ(RuleForColumn(""), Rule::None);
}

TEST_F(ValueDecoder, WithoutErrorCodeTextsCodesAreBareNumbers) {
    state.errorCodes = nullptr;
    EXPECT_EQ(DecodeCell("ErrorCode", "0", 1, 1, state).text, "0");
    EXPECT_EQ(DecodeCell("ErrorCode", "1", 1, 1, state).text, "1");
    state.errorLines = nullptr;  // nothing to record into: still flagged and counted
    const DecodedCell d = DecodeCell("ErrorCode", "2", 1, 1, state);
    EXPECT_EQ(d.flag, Flag::Error);
    // Codes 1 and 2 each counted once; code 0 is not an error and added nothing.
    EXPECT_EQ(state.errorCount, 2);
}

// The column's name alone sets the option, so a cell whose value cannot be read sets it too.
TEST_F(ValueDecoder, RawAltitudeColumnMakesOptionAvailable) {
    DecodeCell("ele", "12,5", 1, 1, state);
    EXPECT_FALSE(state.useRawGpsAvailable);
    DecodeCell("ele_raw", "not a number", 1, 1, state);
    EXPECT_TRUE(state.useRawGpsAvailable);
    // Even when the caller passed another rule for it.
    DecodeState other;
    DecodeCell(Rule::None, "ele_raw", "", 1, 1, other);
    EXPECT_TRUE(other.useRawGpsAvailable);
}

TEST_F(ValueDecoder, ErrorLineListOrderAndDuplicates) {
    DecodeCell("MagnetField", "200", 9, 1, state);
    DecodeCell("ErrorCode", "5", 10, 3, state);
    DecodeCell("ErrorCode", "5", 10, 3, state);  // the same cell again
    DecodeCell("FCFlags2", "0x10,0x04", 2, 12, state);
    // The list is sorted as text, not by number or by call: "10,3" comes before "2,12" because '1'
    // sorts before '2'. The repeated cell appears once.
    EXPECT_EQ(lines.texts(), (std::vector<std::string>{"10,3", "2,12", "9,1"}));
    // Counting follows the calls: a repainted cell counts again, which is why the load
    // reads the count right after its own pass.
    EXPECT_EQ(state.errorCount, 4);
}

TEST(FlagColours, PackedColoursAndNames) {
    struct Case {
        Flag flag;
        Rgb colour;
        const char* name;
    } cases[] = {
        {Flag::None, 0, "none"},
        {Flag::GpsWarning, 0xFFC1A4, "gps-warning"},
        {Flag::Error, 0xFFB7B7, "error"},
        {Flag::Warning, 0xFFD2A6, "warning"},
        {Flag::MotorEvent, 0xFFD2F6, "motor-event"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlagColour(c.flag), c.colour);
        EXPECT_STREQ(FlagName(c.flag), c.name);
    }
}

// The entry with key 0 closes the table and is not an event, so looking up 0 gives null like an
// unused number. Gaps between used keys, such as 37 just before 38, give null too.
TEST(EventTexts, TableEndsAtKeyZero) {
    EXPECT_EQ(kEventTexts.back().key, 0);
    EXPECT_EQ(EventTextFor(0), nullptr);
    EXPECT_EQ(EventTextFor(37), nullptr);
    EXPECT_EQ(EventTextFor(45), nullptr);
    EXPECT_EQ(EventTextFor(256), nullptr);
    EXPECT_STREQ(EventTextFor(26), "MAX_ALTITUDE");
    EXPECT_STREQ(EventTextFor(38), "VD_OFF");
    EXPECT_STREQ(EventTextFor(46), "CF_ON");
}

TEST(ValueDecoderFuzz, JunkNeverBreaksIt) {
    const std::vector<std::string> names = {"NCFlag",
                                            "NCFlags",
                                            "ErrorCode",
                                            "MagnetField",
                                            "FlightTime",
                                            "Voltage",
                                            "Current",
                                            "M3_Current",
                                            "BL2_Temp",
                                            "Compass",
                                            "ele",
                                            "ele_raw",
                                            "Altimeter",
                                            "NickAngle",
                                            "RollAngle",
                                            "TargetBearing",
                                            "Course",
                                            "Capacity",
                                            "AvaiableMotorPower",
                                            "FC_I2C_ErrorCounter",
                                            "FC_SPI_ErrorCounter",
                                            "GroundSpeed",
                                            "VerticalSpeed",
                                            "TargetDistance",
                                            "Speak",
                                            "FCFlags2",
                                            "time",
                                            "",
                                            "Lat"};
    const std::string alphabet = "0123456789,;'+-eExX$ .abcdefABCDEF=v^";
    // A fixed seed makes a failing run repeat with the same build.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1; n must not be 0, because of the remainder.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto randomText = [&]() {
        std::string s;
        // Values 4 and 5 both reach the default, so about a third of the texts are short mixes
        // from the alphabet.
        switch (pick(6)) {
            case 0:  // binary junk
                for (size_t i = pick(24); i > 0; --i) s += static_cast<char>(rng() & 0xFF);
                break;
            case 1:  // long digit strings
                // One digit repeated up to 400 times; from 310 nonzero digits on, the value no
                // longer fits a double.
                s = std::string(1 + pick(400), static_cast<char>('0' + pick(10)));
                break;
            case 2:  // huge and tiny numbers
                // Exponents run to 699 in either direction, beyond what a double can hold.
                s = std::to_string(rng()) + (pick(2) ? ",5E" : "e-") + std::to_string(pick(700));
                break;
            case 3:  // two numbers as the flags and compass cells hold them
                s = std::to_string(static_cast<int>(rng())) + (pick(2) ? ';' : ',') +
                    std::to_string(static_cast<int>(rng()));
                break;
            default:
                for (size_t i = pick(14); i > 0; --i) s += alphabet[pick(alphabet.size())];
        }
        return s;
    };
    ErrorCodeTexts codes{{"a", "b", "c"}};
    ErrorLineList lines;
    DecodeState state{&codes, &lines};
    int counted = 0;
    for (int i = 0; i < 40000; ++i) {
        std::string name = names[pick(names.size())];
        // About one name in ten is junk as well, so the rule lookup also meets names that are no
        // column.
        if (pick(10) == 0) name = randomText();
        const std::string text = randomText();
        const Rule rule = RuleForColumn(name);
        const DecodedCell d = DecodeCell(rule, name, text, 1 + pick(100), 1 + pick(40), state);
        counted += d.counted;
        // A generous bound that leaves room for flag names and units but catches output that grows
        // out of proportion to its input.
        ASSERT_LE(d.text.size(), text.size() * 3 + 120) << name << " '" << text << "'";
        ASSERT_LE(d.counted, 2);
        if (d.recorded) {
            // Recording implies a flag; the reverse does not hold, so only this direction is
            // checked.
            ASSERT_NE(d.flag, Flag::None);
        }
        if (rule == Rule::None) {
            ASSERT_EQ(d.text, text);
        }
    }
    // The state is not reset inside the loop, so its count must equal the sum of what the calls
    // reported.
    EXPECT_EQ(state.errorCount, counted);
}
