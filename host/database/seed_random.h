#pragma once

#include <QtGlobal>
#include <cmath>

namespace vorna::demo {

// SplitMix64: a small generator whose sequence is fixed by its seed on every
// platform and compiler, so the demo data never changes between builds
// (unlike the distributions of <random>, which differ between libraries).
class TSeedRandom {
public:
    explicit TSeedRandom(quint64 seed) : state_(seed) {}

    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Whole number in [lo, hi].
    int between(int lo, int hi)
    {
        return lo + static_cast<int>(next() % static_cast<quint64>(hi - lo + 1));
    }
    // Real number in [lo, hi) rounded to `decimals`.
    double real(double lo, double hi, int decimals)
    {
        const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
        const double scale = std::pow(10.0, decimals);
        return std::round((lo + (hi - lo) * unit) * scale) / scale;
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    quint64 state_;
};

inline double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace vorna::demo
