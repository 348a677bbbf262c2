#pragma once
// Where the recording file's reader agrees with Python's json module rather than with RapidJSON:
// numbers beyond a double's range and below its smallest, the wide Unicode forms, and how a fault
// and the text around it are told.
#include <cstddef>
#include <string>
#include <string_view>

#include "model/recording_file_rapidjson.h"

namespace quorvel::python_json {

// The wide Unicode forms, told apart as Python's json tells them: by a byte-order mark, or by the
// NUL bytes that the first characters, always ASCII in JSON, carry there. "UTF-16", "UTF-32", or
// null for neither.
const char* wide_encoding(std::string_view bytes);

// RapidJSON refuses numbers beyond a double's range although JSON has no such limit: Python reads
// 1e400 as inf, and 0e400 as zero. So where a parse stops on one, each such number outside a
// string is overwritten in the copy by "0" and blanks, which the parser accepts at the same place,
// and the loader reads the real number from the file. Only complete JSON numbers are replaced, so
// a file that is not JSON stays so.
void mask_huge_numbers(std::string& text);

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the number that begins at `at`, already checked by the parser: where the loader
// finds the real number behind a masked one.
inline std::size_t number_length(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i < text.size() && (is_digit(text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.' ||
                               text[i] == 'e' || text[i] == 'E'))
        ++i;
    return i - at;
}

// A file's text as it may appear in a message: short, printable and valid UTF-8. A lone
// surrogate is shown as Python shows it (\udc00), any other stray byte as \xNN.
std::string quoted(std::string_view text);

// What went wrong in plain words; the byte at the fault tells the usual hand edits apart.
std::string parse_error_words(rapidjson::ParseErrorCode code, std::string_view bytes, std::size_t offset);

// Line and column of a byte offset, both from 1, counting characters rather than bytes.
std::string place(std::string_view bytes, std::size_t offset);

}  // namespace quorvel::python_json
