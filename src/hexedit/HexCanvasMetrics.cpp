/*
 * Settles the font, cell size, colours and undrawable bytes that layout and painting rely on.
 * Check resolves the owner's wishes against the last choice and remeasures only when something
 * calls for it; ApplyTo then hands the results to the layout. The list of bad bytes is shared by
 * all instances through a static cache keyed by font name and size.
 */
#include "hexedit/HexCanvasMetrics.h"

#include "framework/ui/Appearance.h"
#include "hexedit/HexEditCanvasStatics.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace hexedit {

namespace {

// Ignores case, so a name that differs only in case does not cause a new measurement.
bool SameFontName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

QFont MakeFont(const std::string& name, int size) {
    QFont font(QString::fromStdString(name));
    font.setPixelSize(size);
    // Kerning would shift neighbouring characters and break the even cell grid.
    font.setKerning(false);
    return font;
}

// Measuring 254 strings for every paint would cost more than the paint itself; the answer
// depends only on the font, so it is kept per font and size.
using BadCharacterCache = std::map<std::tuple<std::string, int>, HexBadCharacters>;

BadCharacterCache& Cache() {
    static BadCharacterCache cache;
    return cache;
}

} // namespace

// A first call recomputes in any case, since the remembered size is 0. When a font is replaced,
// the replacement is what gets remembered, so the owner's unsuitable name differs from it at the
// next call and is tested again.
void HexCanvasMetrics::Check(QPainter& painter, const std::string& ownerFont,
                             std::int64_t ownerSize) {
    bool recompute = false;
    int size = static_cast<int>(ownerSize);
    if (size <= 0) {
        size = mLastFontSize != 0 ? mLastFontSize : kDefaultFontSize;
        recompute = true;
    }
    std::string name = ownerFont;
    if (name.empty()) {
        name = mLastFontName.empty() ? std::string(kDefaultFontName) : mLastFontName;
        recompute = true;
    }
    if (!SameFontName(name, mLastFontName) || size != mLastFontSize) {
        if (!HexEditCanvasStatics::IsFontMonoSpaced(name, size, painter)) {
            std::vector<std::string> fonts;
            HexEditCanvasStatics::GetReasonableFonts(size, fonts, painter);
            name = fonts.front();
        }
        recompute = true;
    }
    // The font goes onto the painter at every call, even when nothing is recomputed, because
    // callers come with a new painter each time.
    mFont = MakeFont(name, size);
    painter.setFont(mFont);
    const bool dark = framework::IsDarkAppearance();
    if (dark != mLastKnownDark) {
        mLastKnownDark = dark;
        recompute = true;
    }
    if (recompute) {
        // Both values must be stored before the calls below: DetermineBadCharacters builds its
        // cache key from them.
        mLastFontName = name;
        mLastFontSize = size;
        CacheCommonData(painter);
        DetermineBadCharacters(painter);
    }
}

void HexCanvasMetrics::ApplyTo(HexEditCore& core) const {
    core.Geometry().cell = mCell;
    core.Geometry().rowHeight = mRowHeight;
    core.SetBadCharacters(mBad);
}

void HexCanvasMetrics::CacheCommonData(QPainter& painter) {
    const QFontMetricsF metrics(painter.font());
    mRowHeight = std::max(static_cast<int>(metrics.height()), 1);
    // Averaging over 32 characters keeps the fraction of the cell width: an advance of 230.4 gives
    // 7.2. The fallback of 1 keeps the width positive for later divisions.
    const double cell = metrics.horizontalAdvance(QString(32, QLatin1Char('M'))) / 32.0;
    mCell = cell > 0 ? cell : 1.0;
    // With a row height of 15 and an ascent of 11.6 this gives 3, which puts the first baseline at
    // 12.
    mBaseOffset = static_cast<int>(mRowHeight - metrics.ascent());
    const QPalette palette = QGuiApplication::palette();
    mColors.back = mLastKnownDark ? QColor(22, 22, 22) : QColor(255, 255, 255);
    mColors.stripe = mLastKnownDark ? QColor(39, 39, 39) : QColor(237, 243, 254);
    mColors.divider = mLastKnownDark ? QColor(85, 85, 85) : QColor(160, 160, 160);
    mColors.text = palette.color(QPalette::Text);
    mColors.selectionFill = QColor(192, 255, 128);
    const QColor highlight = palette.color(QPalette::Highlight).toHsv();
    // The border is the highlight colour darkened by dividing its value: 0.9 becomes 0.75.
    mColors.selectionBorder =
        QColor::fromHsvF(highlight.hsvHueF(), highlight.hsvSaturationF(), highlight.valueF() / 1.2);
}

// Needs the chosen font on the painter, because on a cache miss every byte is measured with it.
void HexCanvasMetrics::DetermineBadCharacters(QPainter& painter) {
    const auto key = std::make_tuple(mLastFontName, mLastFontSize);
    if (const auto cached = Cache().find(key); cached != Cache().end()) {
        mBad = cached->second;
        return;
    }
    HexBadCharacters bad{};
    bad[0] = bad[10] = bad[13] = true;
    const QFontMetricsF metrics(painter.font());
    const double reference = metrics.horizontalAdvance(QString(10, QLatin1Char('M')));
    for (int b = 1; b < 256; ++b) {
        if (b == 10 || b == 13) {
            continue;
        }
        const QChar c = QChar::fromLatin1(static_cast<char>(b));
        // A character the font has no glyph for (control characters among them) is drawn as a
        // substitute box, which may measure like any other cell: it is bad all the same.
        const bool drawable = c.isPrint() && metrics.inFont(c);
        // Ten characters at once make a small difference in width add up; the comparison with ten
        // Ms is exact.
        if (!drawable || metrics.horizontalAdvance(QString(10, c)) != reference) {
            bad[static_cast<std::size_t>(b)] = true;
            // Letters are matched without regard to case: the other case goes too.
            for (const QChar other : {c.toUpper(), c.toLower()}) {
                // The other case can lie outside Latin-1: the capital of byte 255 is U+0178, which
                // has no entry in the table.
                if (other.unicode() < 256) {
                    bad[other.unicode()] = true;
                }
            }
        }
    }
    mBad = bad;
    Cache().emplace(key, bad);
}

} // namespace hexedit
