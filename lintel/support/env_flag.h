// Environment switches: on when the value, upper-cased, is exactly ON.
#pragma once
#include <string_view>

bool env_flag_on(std::string_view name);
