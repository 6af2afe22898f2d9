// How the value list paints its cells and sizes its value column.
#include "valuelist/DefaultsListBox.h"

#include "corefoundation/PlatformStrings.h"
#include "framework/Color.h"
#include "framework/ShownLine.h"
#include "framework/ui/Appearance.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/TextWidths.h"
#include "platform/cf/CoreFoundation.h"
#include "valuelist/ValueDisplay.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

namespace {

using framework::Color;

constexpr Color kItemCountColor = Color::FromValue(0x888888);
constexpr Color kBottomLine = Color::FromValue(0xBBBBBB);
constexpr Color kBottomLineDark = Color::FromValue(0x555555);
constexpr Color kRightLine = Color::FromValue(0xEEEEEE);
constexpr Color kRightLineDark = Color::FromValue(0x333333);
constexpr double kWidestValueColumn = 10000;

} // namespace

bool DefaultsListBox::Event_CellTextPaint(framework::Graphics& g, std::int64_t row,
                                          std::int64_t column, std::int64_t, std::int64_t) {
    // On a selected row the count keeps the selection's text colour, which the painting starts
    // with: grey would vanish on the selection.
    if (column == 2 && RowIsFolder(row) && !Selected(row)) {
        g.SetForeColor(kItemCountColor);
    }
    if (column == 0 && ColumnCount() > 0) {
        // Kept up to the last row painted: a list of many rows is painted a screenful at a time.
        if (static_cast<std::int64_t>(mRowIndent.size()) <= row) {
            mRowIndent.resize(static_cast<std::size_t>(row) + 1);
        }
        // What the indentation and the disclosure triangle take before the key text.
        mRowIndent[static_cast<std::size_t>(row)] =
            static_cast<std::int32_t>(WidthActual(0) - g.Width());
    }
    return false;
}

bool DefaultsListBox::Event_CellBackgroundPaint(framework::Graphics& g, std::int64_t row,
                                                std::int64_t column) {
    if (row >= ListCount() || column >= ColumnCount()) {
        return false;
    }
    const Color text = g.ForeColor();
    const bool dark = framework::IsDarkAppearance();
    g.SetPenWidth(1);
    g.SetPenHeight(1);
    g.SetForeColor(dark ? kBottomLineDark : kBottomLine);
    g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
    g.SetForeColor(dark ? kRightLineDark : kRightLine);
    g.DrawLine(g.Width() - 1, 0, g.Width() - 1, g.Height());
    g.SetForeColor(text);
    return false;
}

framework::TextWidths& DefaultsListBox::valueTextWidths() {
    if (!mTextWidths || font() != mTextWidthsFont) {
        mTextWidthsFont = font();
        mTextWidths = std::make_unique<framework::TextWidths>(mTextWidthsFont, this);
        ++mTextWidthsGeneration;
        mWidestValueKnown = false;
    }
    return *mTextWidths;
}

std::string_view DefaultsListBox::valueTextToMeasure(std::int64_t row, std::string& buffer) {
    // A string kept as ASCII that its row shows whole is measured where it lies.
    const framework::ListboxRow& found = Row(row);
    if (found.ofItem && !found.Stored() && found.item != nullptr &&
        CFGetTypeID(found.item) == CFStringGetTypeID()) {
        const std::optional<std::string_view> text =
            CoreFoundation::detail::AsciiView(static_cast<CFStringRef>(found.item));
        if (text && framework::ShownPrefix(*text) == text->size()) {
            return *text;
        }
    }
    buffer = CellText(row, 2);
    return buffer;
}

std::optional<double> DefaultsListBox::valueTextWidth(std::int64_t row) {
    framework::TextWidths& widths = valueTextWidths();
    std::string buffer;
    const std::string_view text = valueTextToMeasure(row, buffer);
    bool simple = true;
    const double estimate = widths.Estimate(text, simple);
    if (simple) {
        return estimate;
    }
    if (mCountingRebuild > 0) {
        // Shaping text after text as rows come would cost more than measuring the whole list,
        // widest estimate first, once it is built.
        mWidestValueKnown = false;
        return std::nullopt;
    }
    // Shaping narrows a text by less than the margin: one estimated below the widest by it is
    // not the widest.
    if (mWidestValueKnown && estimate * framework::TextWidths::kMargin < mWidestValue) {
        return std::nullopt;
    }
    return widths.Exact(text);
}

std::optional<double> DefaultsListBox::valueWidthBound(std::int64_t row) {
    const framework::ListboxRow& found = Row(row);
    if (!found.ofItem || found.Stored() || found.item == nullptr) {
        return std::nullopt;
    }
    const std::optional<ShownTextBound> bound = ShownValueTextBound(found.item);
    if (!bound) {
        return std::nullopt;
    }
    framework::TextWidths& widths = valueTextWidths();
    return static_cast<double>(bound->length) * widths.WidestOf(bound->characters) +
           (bound->ellipsis ? widths.Estimate("\u2026") : 0.0);
}

bool DefaultsListBox::narrowerThanWidest(std::int64_t row) {
    const std::optional<double> bound = valueWidthBound(row);
    return bound && *bound < mWidestValue;
}

void DefaultsListBox::countValueWidths(std::int64_t first, std::int64_t count, bool adding) {
    if (!mWidestValueKnown) {
        return;
    }
    if (!adding && forgetWidestWhenMostGo(count)) {
        return;
    }
    const ValueTextBatch batch;
    for (std::int64_t row = first; row < first + count && mWidestValueKnown; ++row) {
        // A row narrower than the widest neither comes nor goes as one of the widest.
        if (!narrowerThanWidest(row)) {
            countValueWidth(valueTextWidth(row), adding);
        }
    }
}

void DefaultsListBox::countValueWidth(std::optional<double> width, bool adding) {
    if (!width || !mWidestValueKnown) {
        return;
    }
    if (adding && *width > mWidestValue) {
        mWidestValue = *width;
        mWidestValueRows = 1;
    } else if (*width == mWidestValue) {
        mWidestValueRows += adding ? 1 : -1;
        // The widest row went: which is the widest now takes a look at every row.
        mWidestValueKnown = mWidestValueRows > 0;
    }
}

bool DefaultsListBox::forgetWidestWhenMostGo(std::int64_t going) {
    if (going * 2 <= ListCount()) {
        return false;
    }
    // Most rows go: measuring those that stay, when the width is next needed, costs less.
    mWidestValueKnown = false;
    return true;
}

void DefaultsListBox::ManyRowsGoing(std::int64_t count) {
    forgetWidestWhenMostGo(count);
}

void DefaultsListBox::RowsGoing(std::int64_t first, std::int64_t count) {
    PersistentListBox::RowsGoing(first, count);
    countValueWidths(first, count, false);
}

void DefaultsListBox::measureValueTexts() {
    // Simple texts are as wide as their estimate; the others are measured where they could be
    // the widest, widest estimate first.
    framework::TextWidths& widths = valueTextWidths();
    const ValueTextBatch batch;
    mWidestValue = 0;
    mWidestValueRows = 0;
    std::vector<std::pair<double, std::int64_t>> others;
    std::string buffer;
    for (std::int64_t row = 0; row < ListCount(); ++row) {
        if (narrowerThanWidest(row)) {
            continue;
        }
        bool simple = true;
        const double estimate = widths.Estimate(valueTextToMeasure(row, buffer), simple);
        if (!simple) {
            others.emplace_back(estimate, row);
        } else if (estimate > mWidestValue) {
            mWidestValue = estimate;
            mWidestValueRows = 1;
        } else if (estimate == mWidestValue) {
            ++mWidestValueRows;
        }
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    for (const auto& [estimate, row] : others) {
        if (estimate * framework::TextWidths::kMargin < mWidestValue) {
            break;
        }
        const double exact = widths.Exact(valueTextToMeasure(row, buffer));
        if (exact > mWidestValue) {
            mWidestValue = exact;
            mWidestValueRows = 1;
        } else if (exact == mWidestValue) {
            ++mWidestValueRows;
        }
    }
    mWidestValueKnown = true;
}

void DefaultsListBox::UpdateTotalWidth() {
    valueTextWidths();
    if (!mWidestValueKnown) {
        measureValueTexts();
    }
    double widest = 0;
    if (ListCount() > 0) {
        widest = std::ceil(mWidestValue) + 10;
    }
    widest = std::min(widest, kWidestValueColumn);
    const std::int64_t space =
        Width() - WidthActual(0) - WidthActual(1) - 2 - VerticalScrollerWidth();
    SetWidthExpression(2, std::to_string(std::max(static_cast<std::int64_t>(widest), space)));
}

void DefaultsListBox::updateTotalWidthViaTimer() {
    startTimer(mCollapseTimer, [this] {
        mCollapseTimer->SetMode(framework::Timer::Mode::Off);
        UpdateTotalWidth();
    });
}
