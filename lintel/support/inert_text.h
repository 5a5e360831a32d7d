// Caller-typed text made inert where other callers or the sysop see it: no @ or $ of it opens
// a colour code or a macro in the kit's expander or a BBS's display-file reader. Header-only,
// so that the sysop tools use it without linking the kit.
#pragma once
#include <string>
#include <string_view>

// True when the @ or $ at text[at] would open a code: "@X" (a colour code; an invalid one
// still swallows its digits), "$IFMEMBER-", or a delimiter that comes again further on with
// at least one character and no blank between (every macro name is one word).
inline bool opens_code(std::string_view text, size_t at) {
    char delimiter = text[at];
    if (delimiter != '@' && delimiter != '$') return false;
    std::string_view rest = text.substr(at + 1);
    if (delimiter == '@' && !rest.empty() && (rest[0] == 'X' || rest[0] == 'x')) return true;
    if (delimiter == '$' && rest.starts_with("IFMEMBER-")) return true;
    size_t end = rest.find_first_of(std::string_view(&delimiter, 1));
    if (end == std::string_view::npos || end == 0) return false;
    return rest.substr(0, end).find(' ') == std::string_view::npos;
}

// For text on an ANSI display (the screens, the winners bulletins): after every opening @
// or $, the colour sequence already in force, which changes nothing on the screen and
// leaves no code for a reader to find. The text looks exactly as typed.
inline std::string inert_on_display(std::string_view text, std::string_view colour_in_force) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        out += text[i];
        if (opens_code(text, i)) out += colour_in_force;
    }
    return out;
}

// Code page 437 stand-ins for an opening delimiter in plain text, which has no invisible
// break: alpha reads as the a inside the @, S as the letter the $ is drawn from. Neither is
// changed by upper-casing or opens anything.
constexpr char inert_at_sign = char(0xE0);
constexpr char inert_dollar_sign = 'S';

// For plain text (the caller log, the question file): every opening @ or $ becomes its
// stand-in; every other character, and every @ or $ that opens nothing, stays.
inline std::string inert_plain(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < text.size(); i++)
        if (opens_code(text, i)) out[i] = text[i] == '@' ? inert_at_sign : inert_dollar_sign;
    return out;
}
