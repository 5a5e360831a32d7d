// LINTEL_COMn values taken apart at their commas: the endpoint first, then the options.
#include "tools/rzdrop/drop_line.h"

#include <vector>

#include "platform/host_line.h"

namespace {

std::vector<std::string> split_options(std::string_view setting) {
    std::vector<std::string> items;
    while (true) {
        size_t comma = setting.find(',');
        items.emplace_back(setting.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        setting.remove_prefix(comma + 1);
    }
}

// The setting with one option renamed and another dropped.
std::string with_options_renamed(std::string_view setting, std::string_view from, std::string_view to,
                                 std::string_view dropped) {
    std::vector<std::string> items = split_options(setting);
    std::string out = items[0];
    for (size_t i = 1; i < items.size(); i++) {
        if (items[i] == dropped) continue;
        out += ',';
        out += items[i] == from ? std::string(to) : items[i];
    }
    return out;
}

bool names_charset(std::string_view setting) {
    std::vector<std::string> items = split_options(setting);
    for (size_t i = 1; i < items.size(); i++)
        if (items[i] == "utf-8" || items[i] == "cp437" || items[i] == "auto") return true;
    return false;
}

}  // namespace

std::string drop_line_value(std::string_view setting, std::string_view extra) {
    std::string value(setting);
    if (!extra.empty()) value += "," + std::string(extra);
    if (!names_charset(value)) value += ",auto";
    return value;
}

bool drop_line_options_valid(std::string_view extra, std::string* error) {
    host_line_setting checked;
    return host_line_parse_setting("--line", "stdio," + std::string(extra), &checked, error);
}

std::string drop_asking_setting(std::string_view door_setting) {
    return with_options_renamed(door_setting, "telnet=passive", "telnet", "");
}

std::string drop_setting_after_asking(std::string_view door_setting, std::string_view terminal) {
    std::string setting = with_options_renamed(door_setting, "telnet", "telnet=passive", "");
    constexpr std::string_view lead = "terminal ";
    if (terminal.substr(0, lead.size()) != lead) return setting;
    std::string_view found = terminal.substr(lead.size());
    found = found.substr(0, found.find_first_of(", "));  // the charset word, without a note
    if (found != "utf-8" && found != "cp437") return setting;
    // A code page 437 terminal on which CAN moves nothing keeps CAN's visible stand-in.
    std::string charset(found);
    if (found == "cp437" && terminal.find(", CAN as ^") != std::string_view::npos) charset += ",can=^";
    return with_options_renamed(setting, "auto", charset, "");
}
