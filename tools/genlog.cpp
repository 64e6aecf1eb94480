// ts-genlog: writes flight logs the way the logging device does, for samples, tests and
// benchmarks. The same options always give the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atomicfile.h"
#include "crc16.h"
#include "numbers.h"
#include "numbertext.h"

namespace ts {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kHomeLat = 48.1373512;
constexpr double kHomeLon = 11.5754873;
constexpr double kGroundElevation = 519.4;
constexpr double kCruiseHeight = 60.0;
constexpr double kCruiseSpeed = 5.0;  // m/s
constexpr int kMotors = 6;
constexpr int kMotorSlots = 12;
constexpr long long kStartTime = 1778752800;  // 2026-05-14T10:00:00Z

struct Options {
    long points = 3000;
    std::string out;
    uint16_t seed = 0;
    uint32_t random = 1;
    long damage = 0;
    std::string damageList;
    bool checksum = true;
    long wide = 0;          // values the first point has beyond the usual ones
    bool wideSame = false;  // all of them under one name
    // The metadata's, for logbooks of several copters and pilots.
    std::string pilot = "J. Berger", copter = "VD-6 Survey", serial = "VD6-2104-0187";
    long day = 0;  // days after 2026-05-14 the flight starts
    long long start() const { return kStartTime + day * 86400LL; }
};

// Text for an element's content.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// splitmix64: small, fast and the same on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double a, double b) { return a + (b - a) * uniform(); }
    long range(long lo, long hi) {  // inclusive
        return lo + static_cast<long>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return uniform() < p; }
    double noise(double sigma) {  // roughly normal
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * sigma * 1.7320508;
    }

  private:
    uint64_t s_;
};

// ---- text output -------------------------------------------------------------------------

void AppendFixed(std::string& o, double v, int decimals) {
    o += FixedText(v, decimals, {Rounding::ScaledHalfAway, ZeroSign::Dropped});
}

void AppendHexByte(std::string& o, int v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    o += "0x";
    o += kDigits[(v >> 4) & 15];
    o += kDigits[v & 15];
}

void Append2(std::string& o, int v) {
    o += static_cast<char>('0' + v / 10);
    o += static_cast<char>('0' + v % 10);
}

void AppendIsoTime(std::string& o, long long unixSeconds) {
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const long long days = unixSeconds / 86400;
    const long long secs = unixSeconds % 86400;
    const long long z = days + 719468;
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2);
    AppendInteger(o, year);
    o += '-';
    Append2(o, month);
    o += '-';
    Append2(o, day);
    o += 'T';
    o += ClockText(secs);
    o += 'Z';
}

// Appends "<indent><name>" and returns; the caller writes the value and calls Close.
void Open(std::string& o, std::string_view indent, std::string_view name) {
    o += indent;
    o += '<';
    o += name;
    o += '>';
}

void Close(std::string& o, std::string_view name) {
    o += "</";
    o += name;
    o += ">\r\n";
}

void Line(std::string& o, std::string_view text) {
    o += text;
    o += "\r\n";
}

// ---- flight plan -------------------------------------------------------------------------

struct Vec {
    double x = 0, y = 0;  // metres east and north of home
};

double Dist(Vec a, Vec b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Bearing from a to b in degrees, 0 = north, clockwise.
double Bearing(Vec a, Vec b) {
    double d = std::atan2(b.x - a.x, b.y - a.y) * 180.0 / kPi;
    return d < 0 ? d + 360.0 : d;
}

enum class Phase { GroundBefore, Climb, Cruise, Descend, GroundAfter };

enum Fault : uint16_t {
    kGpsLost = 1 << 0,
    kErrorCode = 1 << 1,
    kMagnet = 1 << 2,
    kCompass = 1 << 3,
    kAngle = 1 << 4,
    kPower40 = 1 << 5,
    kPower100 = 1 << 6,
    kPower39 = 1 << 7,
    kEmergLand = 1 << 8,
    kFailsafe = 1 << 9,
    kLowBat = 1 << 10,
};

struct Plan {
    long n = 0;
    long groundBefore = 0, climb = 0, cruise = 0, descend = 0, groundAfter = 0;
    std::vector<Vec> route;   // cruise route, home to home
    std::vector<double> cum;  // distance flown at each route vertex
    double speed = 0;
    std::vector<uint16_t> faults;  // per point

    long flightSeconds() const { return climb + cruise + descend; }
    long takeOff() const { return groundBefore; }
    long cruiseStart() const { return groundBefore + climb; }
    long cruiseEnd() const { return cruiseStart() + cruise; }
    long landing() const { return cruiseEnd() + descend; }

    Phase phase(long i) const {
        if (i < takeOff()) return Phase::GroundBefore;
        if (i < cruiseStart()) return Phase::Climb;
        if (i < cruiseEnd()) return Phase::Cruise;
        if (i < landing()) return Phase::Descend;
        return Phase::GroundAfter;
    }
};

// A lawnmower survey east of home that sweeps its legs back and forth, so a log of any
// length stays over the same field.
Vec SurveyVertex(long k) {
    constexpr double kWest = 40, kEast = 220, kSouth = 30, kSpacing = 25;
    constexpr long kLegs = 8;
    const long leg = k / 2;
    const long cycle = leg % (2 * (kLegs - 1));
    const long row = cycle < kLegs ? cycle : 2 * (kLegs - 1) - cycle;
    const bool eastward = leg % 2 == 0;
    const bool first = k % 2 == 0;
    return {eastward == first ? kWest : kEast, kSouth + kSpacing * static_cast<double>(row)};
}

void PlaceFaults(Plan& p, Rng& rng) {
    p.faults.assign(static_cast<size_t>(p.n), 0);
    if (p.cruise < 100) return;
    const long lowBat = std::max(3L, p.n * 8 / 3000);
    const long first = p.cruiseStart() + 5;
    const long last = p.cruiseEnd() - lowBat - 5;
    for (long i = p.cruiseEnd() - lowBat; i < p.cruiseEnd(); ++i) p.faults[i] |= kLowBat;
    if (last - first < 10) return;
    const auto scaled = [&](long per3000) { return std::max(1L, (p.n * per3000 + 1500) / 3000); };
    const auto mark = [&](uint16_t fault, long count, long run = 1) {
        for (long k = 0; k < count; ++k) {
            const long at = rng.range(first, last - run);
            for (long j = 0; j < run; ++j) p.faults[at + j] |= fault;
        }
    };
    for (long k = scaled(1); k > 0; --k) mark(kGpsLost, 1, rng.range(3, 5));
    mark(kErrorCode, scaled(4));
    mark(kMagnet, scaled(3));
    mark(kCompass, scaled(3));
    mark(kAngle, scaled(2));
    mark(kPower40, scaled(1));
    mark(kPower100, scaled(1));
    mark(kPower39, scaled(1));
    mark(kEmergLand, scaled(2));
    mark(kFailsafe, scaled(1));
}

Plan MakePlan(long n, Rng& rng) {
    Plan p;
    p.n = n;
    if (n < 3) {
        p.groundBefore = n;
    } else {
        p.groundBefore = std::clamp(n / 30, 1L, 15L);
        p.groundAfter = std::clamp(n / 40, 1L, 10L);
        const long flight = n - p.groundBefore - p.groundAfter;
        p.climb = std::min(24L, flight / 3);
        p.descend = std::min(30L, flight / 3);
        p.cruise = flight - p.climb - p.descend;
    }

    const Vec home;
    p.route = {home};
    p.cum = {0};
    const double budget = kCruiseSpeed * static_cast<double>(p.cruise);
    for (long k = 0;; ++k) {
        const Vec v = SurveyVertex(k);
        const double len = p.cum.back() + Dist(p.route.back(), v);
        if (len + Dist(v, home) > budget) break;
        p.route.push_back(v);
        p.cum.push_back(len);
    }
    p.cum.push_back(p.cum.back() + Dist(p.route.back(), home));
    p.route.push_back(home);
    p.speed = p.cruise > 0 ? p.cum.back() / static_cast<double>(p.cruise) : 0;
    PlaceFaults(p, rng);
    return p;
}

// ---- the device's values of one second --------------------------------------------------

struct Sample {
    double lat = 0, lon = 0, ele = 0, eleRaw = 0;
    int sats = 0;
    long altimeter = 0;
    char vario = 'L';
    int variometer = 0, course = 0, groundSpeed = 0, verticalSpeed = 0;
    long flightTime = 0;
    double voltage = 0, current = 0;
    long capacity = 0;
    double nick = 0, roll = 0;
    int magnet = 100, compass1 = 0, compass2 = 0;
    std::array<int, kMotors> motorCurrent{}, blTemp{};
    int motorPower = 255, targetBearing = 0;
    long targetDistance = 0;
    int rcQuality = 0, rcRssi = 0, gas = 0;
    long i2cErrors = 0, spiErrors = 0;
    int ncFlag = 0, fc1 = 0, fc2 = 0, errorCode = 0, speak = 0;
    int wpIndex = 0, wpCount = 0, wpEvent = 0;
};

class Simulator {
  public:
    Simulator(const Plan& plan, Rng& rng) : p_(plan), rng_(rng) {
        wpCount_ = static_cast<int>(plan.route.size()) - 1;
    }

    Sample step(long i);

  private:
    const Plan& p_;
    Rng& rng_;
    size_t seg_ = 0;  // route segment being flown
    double flown_ = 0;
    double height_ = 0;
    double lastHeight_ = 0;
    double capacity_ = 0;
    double blTemp_ = 21.0;
    double heading_ = 90.0;
    int sats_ = 11;
    long i2c_ = 0, spi_ = 0;
    int wpCount_ = 0;
    bool lowBatSaid_ = false;
};

Sample Simulator::step(long i) {
    Sample s;
    const Phase phase = p_.phase(i);
    const uint16_t faults = p_.faults[static_cast<size_t>(i)];
    const bool airborne =
        phase == Phase::Climb || phase == Phase::Cruise || phase == Phase::Descend;
    const Vec home;
    Vec pos = home;
    double horizontal = 0;  // m/s
    Vec target = home;
    bool wpReached = false;
    bool returning = false;

    switch (phase) {
        case Phase::GroundBefore:
        case Phase::GroundAfter:
            height_ = 0;
            break;
        case Phase::Climb: {
            const long t = i - p_.takeOff();
            height_ = kCruiseHeight * static_cast<double>(t + 1) / static_cast<double>(p_.climb);
            break;
        }
        case Phase::Cruise: {
            const long t = i - p_.cruiseStart();
            flown_ = std::min(p_.cum.back(), p_.speed * static_cast<double>(t + 1));
            while (seg_ + 1 < p_.cum.size() - 1 && p_.cum[seg_ + 1] <= flown_) {
                ++seg_;
                wpReached = true;
            }
            if (t + 1 == p_.cruise && p_.route.size() > 1) wpReached = true;  // home again
            const Vec a = p_.route[seg_], b = p_.route[seg_ + 1];
            const double len = p_.cum[seg_ + 1] - p_.cum[seg_];
            const double f = len > 0 ? (flown_ - p_.cum[seg_]) / len : 1.0;
            pos = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            target = b;
            horizontal = p_.speed;
            if (len > 0) heading_ = Bearing(a, b);
            returning = seg_ + 2 == p_.route.size();
            height_ = kCruiseHeight + 0.6 * std::sin(static_cast<double>(t) / 37.0);
            break;
        }
        case Phase::Descend: {
            const long t = i - p_.cruiseEnd();
            height_ = kCruiseHeight *
                      (1.0 - static_cast<double>(t + 1) / static_cast<double>(p_.descend));
            break;
        }
    }
    const double vertical = height_ - lastHeight_;
    lastHeight_ = height_;

    // GPS
    if (faults & kGpsLost) {
        sats_ = static_cast<int>(rng_.range(3, 5));
    } else {
        if (sats_ < 8) sats_ = 9;
        if (rng_.chance(0.02)) sats_ = std::clamp(sats_ + (rng_.chance(0.5) ? 1 : -1), 8, 16);
    }
    s.sats = sats_;
    const double gx = pos.x + rng_.noise(0.4), gy = pos.y + rng_.noise(0.4);
    s.lat = kHomeLat + gy / kMetresPerDegree;
    s.lon = kHomeLon + gx / (kMetresPerDegree * std::cos(kHomeLat * kPi / 180.0));
    s.ele = kGroundElevation + height_ + rng_.noise(0.15);
    s.eleRaw = kGroundElevation + height_ + rng_.noise(1.2) + 1.8;

    // barometric height and vario
    s.altimeter = std::lround((height_ + rng_.noise(0.08)) / 0.05);
    s.verticalSpeed = static_cast<int>(std::lround(vertical * 100 + rng_.noise(4)));
    s.variometer = airborne ? static_cast<int>(std::lround(vertical * 12 + rng_.noise(2))) : 0;
    switch (phase) {
        case Phase::Climb:
            s.vario = i == p_.takeOff() ? ' ' : '+';
            break;
        case Phase::Descend:
            s.vario = '-';
            break;
        case Phase::Cruise:
            s.vario = s.verticalSpeed > 10 ? '^' : s.verticalSpeed < -10 ? 'v' : '=';
            break;
        default:
            s.vario = 'L';  // any symbol outside the vario set reads as landed
            s.verticalSpeed = 0;
    }

    // motion and attitude
    s.course = static_cast<int>(std::lround(heading_ + rng_.noise(2))) % 360;
    if (s.course < 0) s.course += 360;
    s.groundSpeed = airborne
                        ? std::max(0, static_cast<int>(std::lround(
                                          horizontal * 100 + rng_.noise(horizontal > 0 ? 25 : 8))))
                        : 0;
    if (airborne) {
        s.nick = (horizontal > 0 ? -7.5 : 0) + rng_.noise(1.5);
        s.roll = rng_.noise(1.8);
    } else {
        s.nick = 0.4 + rng_.noise(0.1);
        s.roll = -0.3 + rng_.noise(0.1);
    }
    if (faults & kAngle)
        (rng_.chance(0.5) ? s.nick : s.roll) = rng_.between(61, 72) * (rng_.chance(0.5) ? 1 : -1);

    // magnetometer and compass
    s.magnet = std::clamp(static_cast<int>(std::lround(100 + rng_.noise(4))), 86, 114);
    if (faults & kMagnet)
        s.magnet = rng_.chance(0.5) ? static_cast<int>(rng_.range(66, 75))
                                    : static_cast<int>(rng_.range(125, 138));
    s.compass1 = static_cast<int>(std::lround(heading_ + rng_.noise(3) + 360)) % 360;
    const int spread = (faults & kCompass) ? static_cast<int>(rng_.range(50, 110))
                                           : static_cast<int>(std::lround(rng_.noise(3)));
    s.compass2 = ((s.compass1 + spread) % 360 + 360) % 360;

    // flight time, battery and motors
    const long flightTime = std::clamp(i - p_.takeOff(), 0L, p_.flightSeconds());
    s.flightTime = flightTime;
    const double used = p_.flightSeconds() > 0 ? static_cast<double>(flightTime) /
                                                     static_cast<double>(p_.flightSeconds())
                                               : 0;
    switch (phase) {
        case Phase::Climb:
            s.current = 27.5 + rng_.noise(1.5);
            break;
        case Phase::Cruise:
            s.current = 18.0 + rng_.noise(1.0);
            break;
        case Phase::Descend:
            s.current = 13.0 + rng_.noise(0.8);
            break;
        default:
            s.current = 0.4 + rng_.noise(0.05);
    }
    s.current = std::max(0.0, s.current);
    capacity_ += s.current / 3.6;
    s.capacity = std::lround(capacity_);
    const double rest = phase == Phase::GroundAfter ? 0.3 : 0.0;
    s.voltage = 25.2 - 3.7 * used - 0.012 * s.current + rest + rng_.noise(0.02);
    if (airborne) {
        blTemp_ += (48.0 - blTemp_) / 400.0;
        for (int m = 0; m < kMotors; ++m) {
            s.motorCurrent[m] = std::max(
                0, static_cast<int>(std::lround(s.current * 10.0 / kMotors + rng_.noise(2.5))));
            s.blTemp[m] = static_cast<int>(std::lround(blTemp_ + m * 0.7 + rng_.noise(0.6)));
        }
    } else {
        blTemp_ += (21.0 - blTemp_) / 300.0;
        for (int m = 0; m < kMotors; ++m)
            s.blTemp[m] = static_cast<int>(std::lround(blTemp_ + rng_.noise(0.4)));
    }
    s.gas =
        airborne
            ? static_cast<int>(std::clamp(std::lround(s.current * 4.5 + rng_.noise(3)), 0L, 255L))
            : 0;

    s.motorPower = 255;
    if (phase == Phase::Climb && rng_.chance(0.08))
        s.motorPower = static_cast<int>(rng_.range(232, 249));
    if (faults & kPower40) s.motorPower = 40;
    if (faults & kPower100) s.motorPower = 100;
    if (faults & kPower39) s.motorPower = 39;

    // navigation
    s.targetBearing = static_cast<int>(std::lround(Bearing(pos, target))) % 360;
    s.targetDistance = std::lround(Dist(pos, target) * 10);
    s.rcQuality = airborne || phase == Phase::GroundBefore
                      ? static_cast<int>(std::clamp(std::lround(198 + rng_.noise(4)), 150L, 210L))
                      : 0;
    s.rcRssi =
        s.rcQuality ? static_cast<int>(std::lround(82 - Dist(pos, home) / 20 + rng_.noise(2))) : 0;
    if (rng_.chance(0.0015)) ++i2c_;
    if (rng_.chance(0.0008)) ++spi_;
    s.i2cErrors = i2c_;
    s.spiErrors = spi_;

    s.ncFlag = 128;
    switch (phase) {
        case Phase::GroundBefore:
        case Phase::GroundAfter:
            s.ncFlag |= 1;
            break;
        case Phase::Climb:
            s.ncFlag |= 2;
            break;
        case Phase::Cruise:
            s.ncFlag |= returning ? 4 : 2;
            if (wpReached) s.ncFlag |= 32;
            break;
        case Phase::Descend:
            s.ncFlag |= 4 | 32;
            break;
    }
    if (faults & kGpsLost) s.ncFlag &= ~128;

    // flight control flags: first byte motors/fly/start/emergency/lowbat/up/down,
    // second byte care-free, altitude hold, failsafe and the two outputs
    if (airborne) {
        s.fc1 = 0x03;
        if (i == p_.takeOff()) s.fc1 |= 0x08;
        if (phase == Phase::Climb) s.fc1 |= 0x40;
        if (phase == Phase::Descend) s.fc1 |= 0x80;
        s.fc2 = 0x01;
        if (phase == Phase::Cruise) s.fc2 |= 0x02;
        const bool onLeg = phase == Phase::Cruise && seg_ >= 1 && !returning && seg_ % 2 == 1;
        if (onLeg && i % 3 == 0) s.fc2 |= 0x08;  // camera trigger
        if (wpReached) s.fc2 |= 0x10;
    }
    if (faults & kEmergLand) s.fc1 |= 0x10;
    if (faults & kLowBat) s.fc1 |= 0x20;
    if (faults & kFailsafe) s.fc2 |= 0x04;

    if (faults & kErrorCode) {
        static constexpr int kCodes[] = {3, 7, 9, 18, 21, 29};
        s.errorCode = kCodes[rng_.range(0, 5)];
    }

    // waypoints: current target, count, hold time left, event
    s.wpCount = wpCount_;
    s.wpIndex = phase == Phase::Cruise ? static_cast<int>(seg_) + 1 : 0;
    s.wpEvent = wpReached ? 1 : 0;

    // spoken events, most important last
    if (i == 0) s.speak = 21;
    if (i == p_.takeOff() && airborne) s.speak = 52;
    if (phase == Phase::Cruise && i == p_.cruiseStart()) s.speak = 11;
    if (wpReached) s.speak = returning ? 18 : 12;  // the last leg leads home
    if (phase == Phase::Descend && i == p_.cruiseEnd()) s.speak = 14;
    if ((faults & kLowBat) && !lowBatSaid_) {
        s.speak = 16;
        lowBatSaid_ = true;
    }
    if (faults & kGpsLost) s.speak = 8;
    return s;
}

// ---- the file ----------------------------------------------------------------------------

class LogWriter {
  public:
    explicit LogWriter(const Options& o) : o_(o), total_(o.seed), point_(o.seed), wide_(o.wide) {
        buf_.reserve(kFlushAt + 8192);
    }

    // Hands the text so far to the file once enough has gathered (always with `force`).
    void flushTo(AtomicFile& file, bool force);

    void header();
    // With `damage` one value digit changes after the checksum was taken.
    void point(const Sample& s, long long time, bool damage, Rng& rng);
    void footer();

  private:
    static constexpr size_t kFlushAt = size_t{4} << 20;

    const Options& o_;
    std::string buf_;
    uint16_t total_;
    uint16_t point_;
    long wide_;  // extra values still to write, into the next point
};

void LogWriter::flushTo(AtomicFile& file, bool force) {
    if (!force && buf_.size() < kFlushAt) return;
    file.write(buf_);
    buf_.clear();
}

void LogWriter::header() {
    std::string& o = buf_;
    Line(o, R"(<?xml version="1.0" encoding="UTF-8"?>)");
    Line(o,
         R"(<gpx creator="VELDRONA FC" version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)");
    Line(o, "\t<metadata>");
    const size_t descStart = o.size();
    Line(o, "\t\t<desc>VD FC-V3.2 HW 2.1 / NC 1.14a</desc>");
    Open(o, "\t\t", "time");
    AppendIsoTime(o, o_.start());
    Close(o, "time");
    Line(o, "\t\t<extensions>");
    Line(o, "\t\t\t<LoggerVersion>2.07</LoggerVersion>");
    Line(o, "\t\t\t<PilotName>" + Escaped(o_.pilot) + "</PilotName>");
    Line(o, "\t\t\t<CopterType>" + Escaped(o_.copter) + "</CopterType>");
    Line(o, "\t\t\t<SerialNumber>" + Escaped(o_.serial) + "</SerialNumber>");
    Line(o, "\t\t\t<Battery>");
    Line(o, "\t\t\t\t<Cells>6</Cells>");
    Line(o, "\t\t\t\t<Capacity>16000</Capacity>");
    Line(o, "\t\t\t</Battery>");
    Line(o, "\t\t\t<Receiver>");
    Line(o, "\t\t\t\t<Type>HoTT</Type>");
    Line(o, "\t\t\t\t<Channels>12</Channels>");
    Line(o, "\t\t\t</Receiver>");
    Line(o, "\t\t\t<FlightNumber>187</FlightNumber>");
    Line(o, "\t\t</extensions>");
    // The device sums the metadata from the description on and starts the point chain there.
    total_ = Crc16Text(total_, std::string_view(o).substr(descStart));
    point_ = total_;
    Line(o, "\t</metadata>");
    Line(o, "\t<trk>");
    Line(o, "\t\t<name>Flight 187</name>");
    Line(o, "\t\t<trkseg>");
}

void LogWriter::point(const Sample& s, long long time, bool damage, Rng& rng) {
    std::string& o = buf_;
    const size_t start = o.size();
    constexpr std::string_view kIn = "\t\t\t\t";
    constexpr std::string_view kExt = "\t\t\t\t\t";
    std::array<size_t, 4> digits{};  // last digits of values a damage may alter

    o += "\t\t\t<trkpt lat=\"";
    AppendFixed(o, s.lat, 7);
    o += "\" lon=\"";
    AppendFixed(o, s.lon, 7);
    o += "\">\r\n";
    Open(o, kIn, "ele");
    AppendFixed(o, s.ele, 2);
    Close(o, "ele");
    Open(o, kIn, "time");
    AppendIsoTime(o, time);
    Close(o, "time");
    Open(o, kIn, "sat");
    AppendInteger(o, s.sats);
    Close(o, "sat");
    Line(o, "\t\t\t\t<extensions>");

    const auto integer = [&](std::string_view name, long long v) {
        Open(o, kExt, name);
        AppendInteger(o, v);
        Close(o, name);
    };
    const auto decimal = [&](std::string_view name, double v, int decimals) {
        Open(o, kExt, name);
        AppendFixed(o, v, decimals);
        Close(o, name);
    };
    const auto list = [&](std::string_view name, const std::array<int, kMotors>& live) {
        Open(o, kExt, name);
        for (int m = 0; m < kMotorSlots; ++m) {
            if (m) o += ',';
            AppendInteger(o, m < kMotors ? live[m] : 0);
        }
        Close(o, name);
    };
    const auto lastDigit = [&](std::string_view name) {
        return o.size() - name.size() - 6;  // before "</name>\r\n"
    };

    decimal("ele_raw", s.eleRaw, 2);
    digits[0] = lastDigit("ele_raw");
    Open(o, kExt, "Altimeter");
    AppendInteger(o, s.altimeter);
    o += ",'";
    o += s.vario;
    o += '\'';
    Close(o, "Altimeter");
    integer("Variometer", s.variometer);
    integer("Course", s.course);
    integer("GroundSpeed", s.groundSpeed);
    digits[1] = lastDigit("GroundSpeed");
    integer("VerticalSpeed", s.verticalSpeed);
    integer("FlightTime", s.flightTime);
    decimal("Voltage", s.voltage, 1);
    digits[2] = lastDigit("Voltage");
    decimal("Current", s.current, 1);
    integer("Capacity", s.capacity);
    digits[3] = lastDigit("Capacity");
    decimal("NickAngle", s.nick, 1);
    decimal("RollAngle", s.roll, 1);
    integer("MagnetField", s.magnet);
    Open(o, kExt, "Compass");
    AppendInteger(o, s.compass1);
    o += ',';
    AppendInteger(o, s.compass2);
    Close(o, "Compass");
    list("MotorCurrent", s.motorCurrent);
    list("BL_Temperature", s.blTemp);
    integer("AvaiableMotorPower", s.motorPower);
    integer("Gas", s.gas);
    integer("TargetBearing", s.targetBearing);
    integer("TargetDistance", s.targetDistance);
    integer("RC_Quality", s.rcQuality);
    integer("RC_RSSI", s.rcRssi);
    integer("FC_I2C_ErrorCounter", s.i2cErrors);
    integer("FC_SPI_ErrorCounter", s.spiErrors);
    integer("NCFlag", s.ncFlag);
    Open(o, kExt, "FCFlags2");
    AppendHexByte(o, s.fc1);
    o += ',';
    AppendHexByte(o, s.fc2);
    Close(o, "FCFlags2");
    integer("ErrorCode", s.errorCode);
    integer("Speak", s.speak);
    Open(o, kExt, "WP");
    AppendInteger(o, s.wpIndex);
    o += ',';
    AppendInteger(o, s.wpCount);
    o += ",0,";
    AppendInteger(o, s.wpEvent);
    Close(o, "WP");
    if (wide_ > 0) {
        // A logger gone wrong: values side by side on one line, "<w1>1</w1>" or "<w>1</w>".
        o += kExt;
        std::string name = "w";
        for (long k = 1; k <= wide_; ++k) {
            name.resize(1);
            if (!o_.wideSame) AppendInteger(name, k);
            Open(o, "", name);
            o += static_cast<char>('0' + k % 10);
            o += "</";
            o += name;
            o += '>';
        }
        o += "\r\n";
        wide_ = 0;  // the first point only
    }
    Line(o, "\t\t\t\t</extensions>");
    Line(o, "\t\t\t</trkpt>");

    point_ = Crc16Text(point_, std::string_view(o).substr(start));
    total_ = static_cast<uint16_t>(total_ + point_);
    if (damage) {
        // One changed byte always changes a CRC-16, so exactly this point fails.
        char& c = o[digits[static_cast<size_t>(rng.range(0, 3))]];
        c = static_cast<char>('0' + (c - '0' + rng.range(1, 9)) % 10);
    }
    if (o_.checksum) {
        o += "\t\t\t<!-- ";
        AppendInteger(o, point_);
        o += " -->\r\n";
    }
}

void LogWriter::footer() {
    std::string& o = buf_;
    Line(o, "\t\t</trkseg>");
    Line(o, "\t</trk>");
    if (o_.checksum) {
        o += "\t<!-- ";
        AppendInteger(o, total_);
        o += " -->\r\n";
    }
    Line(o, "</gpx>");
}

// ---- command line ------------------------------------------------------------------------

constexpr const char* kUsage =
    "usage: ts-genlog --out FILE [--points N] [--seed N] [--random N] [--damage K]\n"
    "                 [--damage-list FILE] [--no-checksum] [--wide N [--wide-same]]\n"
    "                 [--pilot TEXT] [--copter TEXT] [--serial TEXT] [--day N]\n"
    "  --points N        track points, one per second (default 3000)\n"
    "  --out FILE, -o    the GPX file to write\n"
    "  --seed N          checksum seed, 0..65535 (default 0)\n"
    "  --random N        random seed; the same seed gives the same file (default 1)\n"
    "  --damage K        alter K points after their checksum so exactly they fail\n"
    "  --damage-list F   write the damaged point numbers to F (else to stderr)\n"
    "  --no-checksum     write no checksum comments\n"
    "  --wide N          the first point gets N more values, w1 to wN, on one line\n"
    "  --wide-same       ... all named w\n"
    "  --pilot TEXT, --copter TEXT, --serial TEXT\n"
    "                    the metadata's pilot, copter type and serial number\n"
    "  --day N           start N days after 2026-05-14 (default 0)\n";

std::optional<Options> ParseArgs(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        const size_t eq = arg.find('=');
        if (arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const auto take = [&]() -> std::optional<std::string_view> {
            if (!value.empty()) return value;
            if (i + 1 >= argc) {
                error = "missing value for " + std::string(arg);
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        const auto number = [&](long long lo, long long hi) -> std::optional<long long> {
            const auto text = take();
            if (!text) return std::nullopt;
            const auto v = ReadInteger(*text);
            if (!v || *v < lo || *v > hi) {
                error = "bad value for " + std::string(arg) + ": " + std::string(*text);
                return std::nullopt;
            }
            return *v;
        };
        if (arg == "--points") {
            const auto v = number(0, 10'000'000);
            if (!v) return std::nullopt;
            o.points = static_cast<long>(*v);
        } else if (arg == "--out" || arg == "-o") {
            const auto v = take();
            if (!v) return std::nullopt;
            o.out = *v;
        } else if (arg == "--seed") {
            const auto v = number(0, 65535);
            if (!v) return std::nullopt;
            o.seed = static_cast<uint16_t>(*v);
        } else if (arg == "--random") {
            const auto v = number(INT32_MIN, INT32_MAX);
            if (!v) return std::nullopt;
            o.random = static_cast<uint32_t>(*v);
        } else if (arg == "--damage") {
            const auto v = number(0, 10'000'000);
            if (!v) return std::nullopt;
            o.damage = static_cast<long>(*v);
        } else if (arg == "--damage-list") {
            const auto v = take();
            if (!v) return std::nullopt;
            o.damageList = *v;
        } else if (arg == "--no-checksum") {
            o.checksum = false;
        } else if (arg == "--wide") {
            const auto v = number(0, 100'000'000);
            if (!v) return std::nullopt;
            o.wide = static_cast<long>(*v);
        } else if (arg == "--wide-same") {
            o.wideSame = true;
        } else if (arg == "--pilot" || arg == "--copter" || arg == "--serial") {
            const auto v = take();
            if (!v) return std::nullopt;
            (arg == "--pilot" ? o.pilot : arg == "--copter" ? o.copter : o.serial) = *v;
        } else if (arg == "--day") {
            const auto v = number(0, 36500);
            if (!v) return std::nullopt;
            o.day = static_cast<long>(*v);
        } else {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
    }
    if (o.out.empty()) {
        error = "no output file (--out FILE)";
        return std::nullopt;
    }
    if (o.damage > 0 && !o.checksum) {
        error = "--damage needs checksums";
        return std::nullopt;
    }
    return o;
}

std::vector<char> PickDamaged(const Options& o) {
    std::vector<char> damaged(static_cast<size_t>(o.points) + 1, 0);
    // Its own stream, so adding damage leaves every other byte of the file as it was.
    Rng rng(o.random ^ 0xDA3A6Eull << 32);
    const long k = std::min(o.damage, o.points);
    for (long picked = 0; picked < k;) {
        const long at = rng.range(1, o.points);
        if (!damaged[static_cast<size_t>(at)]) {
            damaged[static_cast<size_t>(at)] = 1;
            ++picked;
        }
    }
    return damaged;
}

int Run(const Options& o) {
    AtomicFile file(o.out);
    if (!file.open()) {
        std::fprintf(stderr, "ts-genlog: %s\n", file.error().c_str());
        return 1;
    }
    Rng rng(o.random);
    Rng damageRng(o.random ^ 0x5EED0F0Dull << 32);
    const Plan plan = MakePlan(o.points, rng);
    Simulator sim(plan, rng);
    const std::vector<char> damaged = PickDamaged(o);
    std::string damagedList;

    LogWriter writer(o);
    writer.header();
    for (long i = 0; i < o.points; ++i) {
        const bool damage = damaged[static_cast<size_t>(i + 1)] != 0;
        if (damage) {
            AppendInteger(damagedList, i + 1);
            damagedList += '\n';
        }
        writer.point(sim.step(i), o.start() + i, damage, damageRng);
        writer.flushTo(file, false);
    }
    writer.footer();
    writer.flushTo(file, true);
    if (!file.commit()) {
        std::fprintf(stderr, "ts-genlog: %s\n", file.error().c_str());
        return 1;
    }

    if (o.damage > 0) {
        if (o.damageList.empty()) {
            std::fprintf(stderr, "damaged points:\n%s", damagedList.c_str());
        } else {
            const std::string error = WriteFileAtomically(
                o.damageList, [&](AtomicFile& list) { list.write(damagedList); });
            if (!error.empty()) {
                std::fprintf(stderr, "ts-genlog: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace
}  // namespace ts

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(ts::kUsage, stdout);
            return 0;
        }
    }
    std::string error;
    const auto options = ts::ParseArgs(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "ts-genlog: %s\n%s", error.c_str(), ts::kUsage);
        return 2;
    }
    return ts::Run(*options);
}
