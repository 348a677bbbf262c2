#pragma once
// Doubles rounded to a number of decimals from their exact binary value, ties to even, as printf
// rounds them, in integer arithmetic: no printing tables, and the same on every C runtime.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// |x| * scale rounded to a whole number, for a finite x and a scale of 2 or more (10000 for four
// decimals); nothing when |x| >= 2^52 or the result does not fit 64 bits.
std::optional<std::uint64_t> scaled_round(double x, std::uint32_t scale);

// What printf's "%.*f" prints for `value` with `decimals` from 1 to 3, every digit of it:
// "20.00", "-0.50", "100000000000000003502199685943161173046080317798311825604870144.0".
std::string fixed_decimals(double value, int decimals);

}  // namespace quorvel
