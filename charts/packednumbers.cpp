/*
 * Keeps numbers as 32-bit integers that share one power of ten, and moves to plain doubles for
 * good at the first value this cannot give back exactly. push_back looks for the fewest places
 * that hold the new value, rescale brings the stored integers to them, and widen converts the list
 * when either fails. The places only ever grow.
 */
#include "packednumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ts {
namespace {

constexpr double kLeast = std::numeric_limits<int32_t>::min();
constexpr double kMost = std::numeric_limits<int32_t>::max();

}  // namespace

void PackedNumbers::Reader::widenRange(size_t begin, size_t end, double& low, double& high) const {
    if (begin >= end) return;
    if (wide_) {
        for (size_t i = begin; i < end; ++i) {
            // A comparison with NaN is false, so a NaN leaves both ends as they were.
            const double v = doubles_[i];
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        return;
    }
    int32_t least = scaled_[begin], most = least;
    for (size_t i = begin + 1; i < end; ++i) {
        least = std::min(least, scaled_[i]);
        most = std::max(most, scaled_[i]);
    }
    low = std::min(low, least / divisor_);
    high = std::max(high, most / divisor_);
}

void PackedNumbers::reserve(size_t n) {
    if (wide_)
        doubles_.reserve(n);
    else
        scaled_.reserve(n);
}

void PackedNumbers::push_back(double v) {
    if (wide_) {
        doubles_.push_back(v);
        return;
    }
    // -0 would come back as 0; NaN and infinities fail the exact test below.
    if (!(v == 0 && std::signbit(v))) {
        for (int places = places_; places <= kMostPlaces; ++places) {
            const double m = std::nearbyint(v * kPowers[places]);
            // The division is the one operator[] makes, so a number accepted here reads back
            // exactly.
            if (!(m >= kLeast && m <= kMost) || m / kPowers[places] != v) continue;
            if (places != places_ && !rescale(places)) break;
            scaled_.push_back(static_cast<int32_t>(m));
            return;
        }
    }
    widen();
    doubles_.push_back(v);
}

// Checks every number before changing one, so a refusal leaves the list readable for widen. 252 at
// one place becomes 252000000 at seven; 3005 would pass 32 bits.
bool PackedNumbers::rescale(int places) {
    const double factor = kPowers[places - places_];
    for (const int32_t m : scaled_) {
        const double s = m * factor;
        if (!(s >= kLeast && s <= kMost)) return false;
    }
    for (int32_t& m : scaled_) m = static_cast<int32_t>(m * factor);
    places_ = places;
    return true;
}

void PackedNumbers::widen() {
    doubles_.reserve(scaled_.capacity());
    // Reads through operator[], which needs wide_ still false here.
    for (size_t i = 0; i < scaled_.size(); ++i) doubles_.push_back((*this)[i]);
    wide_ = true;
    std::vector<int32_t>().swap(scaled_);
}

void PackedNumbers::shrink() {
    // Only where much is left over: shrinking copies.
    const auto spare = [](auto& v) {
        if (v.size() < v.capacity() / 4 * 3) v.shrink_to_fit();
    };
    spare(scaled_);
    spare(doubles_);
}

}  // namespace ts
