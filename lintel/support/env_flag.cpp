// Environment switches.
#include "lintel/support/env_flag.h"

#include "lintel/support/text_edit.h"
#include "platform/host_env.h"

bool env_flag_on(std::string_view name) {
    cstr<20> variable(name);
    cstr<255> value(host_getenv(variable));
    upper_case(value);
    return value == "ON";
}
