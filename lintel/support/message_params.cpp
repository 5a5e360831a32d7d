// The message parameter slots.
#include "lintel/support/message_params.h"

#include <cstring>

cstr<128> param_2;
cstr<128> param_3;
cstr<128> param_4;
uint16_t param_5w = 0;
uint16_t param_6w = 0;
int32_t param_7l = 0;
uint8_t param_8s[4] = {};

void reset_message_params() {
    param_2.clear();
    param_3.clear();
    param_4.clear();
    param_5w = 0;
    param_6w = 0;
    param_7l = 0;
    std::memset(param_8s, 0, sizeof param_8s);
}
