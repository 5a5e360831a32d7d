// Macro expansion: the table of the 70 macro names in expansion order, the parameter slots
// that the kit's messages fill, the message-base header read by @NUMCALLS@, expand_macros.
#pragma once
#include <cstdint>
#include <string_view>

#include "lintel/support/counted_string.h"
#include "lintel/support/message_params.h"


// Header record 0 of the message base; offset 8 active messages, offset 12 callers (BASIC singles).
extern uint8_t message_header[128];

constexpr int macro_count = 70;

// Parameter slots empty or zero, message_header zero.
void reset_macros();

// What becomes of the macros' values (names, parameters) in the expanded text.
enum class macro_values : uint8_t {
    as_given,  // for the screen: never expanded again, shown as they are
    inert,     // for a file others read: also every @ or $ of them that opens a code replaced
};

// Replaces every macro in text, in place (re-entrant: no buffers shared between nested calls).
// A macro's value is never searched for macros again.
void expand_macros(cstr<255>& text, macro_values values = macro_values::as_given);
