// How the value list paints its cells and sizes its value column.
#include "valuelist/DefaultsListBox.h"

#include "framework/Color.h"
#include "framework/ui/Appearance.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/TextWidths.h"

#include <algorithm>
#include <cmath>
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
    const RowInfo* const info = RowTag(row).ObjectPointer<RowInfo>();
    if (info != nullptr && info->IsContainer && column == 2) {
        g.SetForeColor(kItemCountColor);
    }
    if (column == 0 && ColumnCount() > 0) {
        if (static_cast<std::int64_t>(mRowIndent.size()) <= ListCount()) {
            mRowIndent.resize(static_cast<std::size_t>(ListCount()) + 1);
        }
        // What the indentation and the disclosure triangle take before the key text.
        mRowIndent[static_cast<std::size_t>(row)] = WidthActual(0) - g.Width();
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

void DefaultsListBox::UpdateTotalWidth() {
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<std::size_t>(ListCount()));
    for (std::int64_t row = 0; row < ListCount(); ++row) {
        texts.push_back(CellText(row, 2));
    }
    double widest = 0;
    if (!texts.empty()) {
        widest = std::ceil(framework::TextWidths(font(), this).Widest(texts)) + 10;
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
