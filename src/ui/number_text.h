#pragma once
// Reading a number the user typed into a field: the spin box's arrows and the options read a text
// the same way, so a number the arrows step is the number Play would use.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::ui {

// Blanks, in both, are what Python's str.strip() removes: Unicode white space, the no-break space
// included.

// A whole decimal number with optional sign and surrounding blanks. Beyond the 64-bit range it
// saturates, which for a repeat count means "more passes than anyone will wait for".
std::optional<std::int64_t> parse_whole(std::string_view text);

// A decimal number with optional sign, fraction and exponent, and surrounding blanks. The words
// inf, infinity and nan are not numbers here: an endless pause is what Stop and Forever are for.
// A value too large for a double saturates to the largest one.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace quorvel::ui
