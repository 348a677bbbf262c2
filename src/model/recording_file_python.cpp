#include "model/recording_file_python.h"

#include <algorithm>

namespace quorvel::python_json {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s and its code point, or 0.
// Surrogates count as well-formed here: an escape such as \udc00 in the file decodes to one.
std::size_t utf8_sequence(std::string_view s, unsigned& code) {
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    code = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    static constexpr unsigned LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= LEAST[n] && code <= 0x10FFFF ? n : 0;
}

std::string_view code_words(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentEmpty: return "the file holds no JSON";
        case kParseErrorDocumentRootNotSingular: return "unexpected text after the end of the JSON";
        case kParseErrorValueInvalid: return "not a valid JSON value";
        case kParseErrorObjectMissName: return "missing a key in double quotes";
        case kParseErrorObjectMissColon: return "missing ':' after a key";
        case kParseErrorObjectMissCommaOrCurlyBracket: return "missing ',' or '}'";
        case kParseErrorArrayMissCommaOrSquareBracket: return "missing ',' or ']'";
        case kParseErrorStringUnicodeEscapeInvalidHex: return "a \\u escape without four hex digits";
        case kParseErrorStringUnicodeSurrogateInvalid: return "a \\u escape with a broken surrogate pair";
        case kParseErrorStringEscapeInvalid: return "an unknown escape in a string";
        case kParseErrorStringMissQuotationMark: return "a string without its closing quote";
        case kParseErrorStringInvalidEncoding: return "text that is not valid UTF-8";
        case kParseErrorNumberTooBig: return "a number too large for a double";
        case kParseErrorNumberMissFraction: return "a number without digits after its '.'";
        case kParseErrorNumberMissExponent: return "a number without digits in its exponent";
        default: return "not valid JSON";
    }
}

// Whether the fault at `offset` is only that the file stops inside an escape that would be
// complete as `pattern` ('#' a hex digit, '?' any character).
bool cut_in_escape(std::string_view bytes, std::size_t offset, std::string_view pattern) {
    const std::string_view rest = bytes.substr(std::min(offset, bytes.size()));
    if (rest.size() >= pattern.size()) return false;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const char c = rest[k];
        const bool hex = is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (pattern[k] == '#' ? !hex : pattern[k] != '?' && pattern[k] != c) return false;
    }
    return true;
}

}  // namespace

std::string quoted(std::string_view text) {
    constexpr std::size_t LIMIT = 24;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size() && i < LIMIT) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        const std::size_t n = c < 0x80 ? 1 : utf8_sequence(text.substr(i), code);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || n == 0) {
            out += {'\\', 'x', HEX[c >> 4], HEX[c & 15]};
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            out += {'\\', 'u', HEX[code >> 12], HEX[(code >> 8) & 15], HEX[(code >> 4) & 15], HEX[code & 15]};
        } else {
            out.append(text.substr(i, n));
        }
        i += n == 0 ? 1 : n;  // a character begun before the limit is never cut in half
    }
    if (i < text.size()) out += "…";
    out += '"';
    return out;
}

void mask_huge_numbers(std::string& text) {
    const std::size_t size = text.size();
    auto digits = [&](std::size_t& i) {
        const std::size_t from = i;
        while (i < size && is_digit(text[i])) ++i;
        return i - from;
    };
    bool in_string = false;
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        if (in_string) {
            i += c == '\\' ? 2 : 1;
            in_string = c != '"';
            continue;
        }
        if (c == '"') {
            in_string = true;
            ++i;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (c == '-') ++i;
        // A leading zero stands alone; further digits are a fault the parser reports.
        const std::size_t whole_digits = i < size && text[i] == '0' ? (++i, 1) : digits(i);
        bool complete = whole_digits > 0;
        bool huge = whole_digits >= 300;  // where the parser's own check starts, 1.79e307, with room
        if (complete && i < size && text[i] == '.') {
            ++i;
            complete = digits(i) > 0;
        }
        if (complete && i < size && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            const bool negative = i < size && text[i] == '-';
            if (i < size && (text[i] == '-' || text[i] == '+')) ++i;
            long long exponent = 0;
            const std::size_t from = i;
            for (; i < size && is_digit(text[i]); ++i)
                exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000LL);
            complete = i > from;
            huge = huge || (!negative && exponent > 308);
        }
        if (complete && huge) {
            text[start] = '0';
            text.replace(start + 1, i - start - 1, i - start - 1, ' ');
        }
        if (i == start) ++i;
    }
}

std::string parse_error_words(rapidjson::ParseErrorCode code, std::string_view bytes, std::size_t offset) {
    using namespace rapidjson;
    static constexpr const char* CONTROL_IN_STRING =
        "a control character inside a string (JSON needs it written as an escape)";
    const bool at_end = offset >= bytes.size();
    const char at = at_end ? '\0' : bytes[offset];
    // The parser takes a NUL byte for the end of the text, so a NUL inside the file looks like a
    // cut-off file to it.
    if (!at_end && at == '\0')
        return code == kParseErrorStringMissQuotationMark ? CONTROL_IN_STRING : "a NUL byte, which is not JSON text";
    switch (code) {
        case kParseErrorStringMissQuotationMark:
        case kParseErrorNumberMissFraction:
        case kParseErrorNumberMissExponent:
            if (at_end) return code == kParseErrorStringMissQuotationMark ? "the file ends too early, inside a string"
                                                                          : "the file ends too early, inside a number";
            break;
        case kParseErrorStringEscapeInvalid:
        case kParseErrorStringUnicodeEscapeInvalidHex:
        case kParseErrorStringUnicodeSurrogateInvalid:
            if (cut_in_escape(bytes, offset, code == kParseErrorStringEscapeInvalid ? "\\?" : "\\u####\\u####"))
                return "the file ends too early, inside a string";
            break;
        case kParseErrorValueInvalid:
            if (at_end) return "the file ends too early (a value is missing)";
            break;
        case kParseErrorObjectMissName:
        case kParseErrorObjectMissColon:
        case kParseErrorObjectMissCommaOrCurlyBracket:
        case kParseErrorArrayMissCommaOrSquareBracket:
            if (at_end) return "the file ends too early (" + std::string(code_words(code)) + ")";
            break;
        default: break;
    }
    if (code == kParseErrorValueInvalid) {
        if (at == ']' || at == '}') return std::string("a comma before '") + at + "' (trailing commas are not JSON)";
        if (at == 'N' || at == 'I' || (at == '-' && bytes.substr(offset, 2) == "-I"))
            return "NaN and Infinity are not JSON numbers";
        if (at == '/') return "comments are not JSON";
    }
    if (code == kParseErrorStringEscapeInvalid && static_cast<unsigned char>(at) < 0x20) return CONTROL_IN_STRING;
    return std::string(code_words(code));
}

std::string place(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const char* wide_encoding(std::string_view bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    if (n >= 4 && ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) ||
                   (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)))
        return "UTF-32";
    if (n >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) return "UTF-16";
    if (n >= 4) {
        if ((b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0) || (b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0))
            return "UTF-32";
        // Both patterns need two NULs, so a file that merely begins with one is not taken for UTF-16.
        if ((b(0) == 0 && b(1) != 0 && b(2) == 0 && b(3) != 0) || (b(0) != 0 && b(1) == 0 && b(2) != 0 && b(3) == 0))
            return "UTF-16";
    } else if (n == 2 && (b(0) == 0) != (b(1) == 0)) {
        return "UTF-16";
    }
    return nullptr;
}

}  // namespace quorvel::python_json
