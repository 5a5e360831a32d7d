// The parameter slots that the kit's messages fill and show through $2$ .. $8S$.
#pragma once
#include <cstdint>

#include "lintel/support/counted_string.h"

// Kept until overwritten.
extern cstr<128> param_2;
extern cstr<128> param_3;
extern cstr<128> param_4;
extern uint16_t param_5w;
extern uint16_t param_6w;
extern int32_t param_7l;
extern uint8_t param_8s[4];  // a Microsoft BASIC single, as stored by BASIC programs

// Every slot empty or zero.
void reset_message_params();
