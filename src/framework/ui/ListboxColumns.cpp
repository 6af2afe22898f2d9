/*
 * Turns a comma-separated string of column widths into one whole number per column, and back into
 * a string. Split yields exactly one expression per column, and Actual parses each as a fixed
 * width, a percentage or a weighted share. Actual makes two passes: the first settles fixed and
 * percentage widths and sums the weights, the second divides the remainder among the shares. No
 * state is kept between calls, and an unreadable expression becomes a share of weight 1 instead of
 * an error.
 */
#include "framework/ui/ListboxColumns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace framework::ListboxColumns {

namespace {

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The number must fill the whole text, since from_chars stops quietly at the first character it
// cannot use. "12px", "-5", "inf" and an empty text all give nothing; so does the "25 " left of
// "25 %".
std::optional<double> Number(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

struct Parsed {
    enum class Kind { Fixed, Percent, Share } kind;
    double value;
};

Parsed Parse(const std::string& expression) {
    if (!expression.empty() && expression.back() == '%') {
        if (const auto percent = Number(expression.substr(0, expression.size() - 1))) {
            return {Parsed::Kind::Percent, *percent};
        }
    } else if (!expression.empty() && expression.back() == '*') {
        const std::string weight = expression.substr(0, expression.size() - 1);
        if (weight.empty()) {
            return {Parsed::Kind::Share, 1};
        }
        if (const auto value = Number(weight)) {
            return {Parsed::Kind::Share, *value};
        }
    } else if (const auto points = Number(expression)) {
        return {Parsed::Kind::Fixed, *points};
    }
    return {Parsed::Kind::Share, 1};
}

} // namespace

std::vector<std::string> Split(const std::string& widths, std::size_t columns) {
    std::vector<std::string> expressions;
    std::size_t start = 0;
    while (expressions.size() < columns) {
        const auto comma = widths.find(',', start);
        // Without a further comma the length is huge and substr cuts it at the end of the text. A
        // trailing comma leaves start at the text's size, which substr accepts, giving an empty
        // expression. For four columns "250,,10" becomes "250", "*", "10", "*"; for two, "10" is
        // ignored.
        if (start <= widths.size()) {
            expressions.push_back(Trimmed(widths.substr(start, comma - start)));
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // An empty expression is a share (assign, not "=": GCC's -Wrestrict misreads the latter).
    for (std::string& expression : expressions) {
        if (expression.empty()) {
            expression.assign(1, '*');
        }
    }
    expressions.resize(columns, "*");
    return expressions;
}

std::string Join(const std::vector<std::string>& expressions) {
    std::string widths;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        if (i > 0) {
            widths += ',';
        }
        widths += expressions[i];
    }
    return widths;
}

std::vector<int> Actual(const std::vector<std::string>& expressions, int available) {
    available = std::max(available, 0);
    std::vector<int> widths(expressions.size(), 0);
    std::vector<Parsed> parsed;
    parsed.reserve(expressions.size());
    double used = 0;
    double weights = 0;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        parsed.push_back(Parse(expressions[i]));
        const Parsed& p = parsed.back();
        if (p.kind == Parsed::Kind::Fixed) {
            // The cap keeps the rounded value within the range of int.
            widths[i] = static_cast<int>(std::lround(std::min(p.value, 1e7)));
        } else if (p.kind == Parsed::Kind::Percent) {
            widths[i] = static_cast<int>(std::lround(available * std::min(p.value, 1e5) / 100));
        }
        used += widths[i];
        weights += p.kind == Parsed::Kind::Share ? p.value : 0;
    }
    // Columns that together exceed the list leave 0 for the shares, never a negative rest.
    int left = std::max(0, available - static_cast<int>(std::min(used, 1e9)));
    if (weights <= 0) {
        return widths;
    }
    // Shares are handed out in order, rounded down; the last one takes what rounding left.
    double weightLeft = weights;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].kind != Parsed::Kind::Share || parsed[i].value <= 0) {
            continue;
        }
        // Each share is taken from what is still left, by its part of the weights still open. For
        // "*,2*" and 100 points the first gets floor(100 * 1 / 3) = 33, then the second, with no
        // weight after it, takes the remaining 67. A share of weight 0 was skipped above and keeps
        // width 0.
        weightLeft -= parsed[i].value;
        const int share = weightLeft <= 0
                              ? left
                              : static_cast<int>(std::floor(left * parsed[i].value /
                                                            (weightLeft + parsed[i].value)));
        widths[i] = share;
        left -= share;
    }
    return widths;
}

} // namespace framework::ListboxColumns
