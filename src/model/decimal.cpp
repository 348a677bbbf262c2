#include "model/decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace quorvel {

namespace {

struct Binary {
    std::uint64_t m;  // below 2^53
    int shift;        // |x| = m / 2^shift exactly
};

Binary binary(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t implicit = std::uint64_t{1} << 52;
    return {(bits & (implicit - 1)) | (biased ? implicit : 0), 1075 - std::max(biased, 1)};
}

// Every digit of m * 2^e, in limbs of nine decimal digits, least significant first.
std::string whole_digits(std::uint64_t m, int e) {
    constexpr std::uint32_t BASE = 1'000'000'000;
    std::vector<std::uint32_t> limbs;
    for (; m; m /= BASE) limbs.push_back(static_cast<std::uint32_t>(m % BASE));
    while (e > 0) {
        const int step = std::min(e, 30);  // a limb times 2^30 stays below 2^64
        e -= step;
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t v = (std::uint64_t{limb} << step) + carry;
            limb = static_cast<std::uint32_t>(v % BASE);
            carry = v / BASE;
        }
        for (; carry; carry /= BASE) limbs.push_back(static_cast<std::uint32_t>(carry % BASE));
    }
    std::string out = std::to_string(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
        const std::string limb = std::to_string(*it);
        out.append(9 - limb.size(), '0') += limb;
    }
    return out;
}

}  // namespace

std::optional<std::uint64_t> scaled_round(double x, std::uint32_t scale) {
    const Binary b = binary(x);
    if (b.shift <= 0) return std::nullopt;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(b.m) * scale;  // below 2^85
    if (b.shift > 100) return 0;                                                    // below half of one
    auto q = static_cast<unsigned __int128>(scaled >> b.shift);
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << b.shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (b.shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q >> 64) return std::nullopt;
    return static_cast<std::uint64_t>(q);
}

std::string fixed_decimals(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    std::uint32_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const auto n = static_cast<std::size_t>(decimals);
    std::string digits;
    if (const Binary b = binary(value); b.shift <= 0) {
        // From 2^52 on every double is a whole number.
        digits = whole_digits(b.m, -b.shift) + std::string(n, '0');
    } else {
        // Below 2^52 the scaled value fits 64 bits with up to three decimals.
        digits = std::to_string(*scaled_round(value, scale));
        if (digits.size() <= n) digits.insert(0, n + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - n, 1, '.');
    return sign + digits;
}

}  // namespace quorvel
