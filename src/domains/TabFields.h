#pragma once
// Lines of fields separated by TAB characters: the exported form of a domain identity and the
// key path of a row.

#include <string>
#include <string_view>
#include <vector>

// Every field, empty ones included: "" gives one empty field, "a\t" gives "a" and "".
inline std::vector<std::string> SplitAtTabs(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}
