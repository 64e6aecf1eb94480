#pragma once
// A list of numbers that gives back exactly the doubles it was given, in half the memory while
// every one of them is a decimal of up to nine places that fits 32 bits scaled (as logged
// values are: "25.2", "11.5754847"); in full doubles from the first one that is not.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

class PackedNumbers {
  public:
    size_t size() const { return wide_ ? doubles_.size() : scaled_.size(); }
    bool empty() const { return size() == 0; }
    double operator[](size_t i) const {
        return wide_ ? doubles_[i] : static_cast<double>(scaled_[i]) / kPowers[places_];
    }
    void reserve(size_t n);
    void push_back(double v);
    // Gives back memory reserved for numbers that did not come.
    void shrink();
    // Whether the numbers take 8 bytes each.
    bool wide() const { return wide_; }

    // Reads the numbers as they are now, for loops over many of them: a copy of the few fields
    // that a loop can keep in registers.
    class Reader {
      public:
        double operator[](size_t i) const {
            return wide_ ? doubles_[i] : static_cast<double>(scaled_[i]) / divisor_;
        }
        // Widens [low, high] to the numbers [begin, end), leaving out NaN; packed numbers are
        // compared as they are stored, which keeps their order, and only the two ends divided.
        void widenRange(size_t begin, size_t end, double& low, double& high) const;

      private:
        friend class PackedNumbers;
        const int32_t* scaled_ = nullptr;
        const double* doubles_ = nullptr;
        double divisor_ = 1;
        bool wide_ = false;
    };
    Reader reader() const {
        Reader r;
        r.scaled_ = scaled_.data();
        r.doubles_ = doubles_.data();
        r.divisor_ = kPowers[places_];
        r.wide_ = wide_;
        return r;
    }

  private:
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr int kMostPlaces = 9;

    bool rescale(int places);
    void widen();

    std::vector<int32_t> scaled_;  // the number times 10^places_
    std::vector<double> doubles_;
    int places_ = 0;
    bool wide_ = false;
};

}  // namespace ts
