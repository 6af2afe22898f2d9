// HexEditCanvasStatics: the choice of a fixed-pitch font.
#include "hexedit/HexEditCanvasStatics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <cmath>

namespace hexedit::HexEditCanvasStatics {

namespace {

// The installed family whose name matches, ignoring case; empty when none does.
QString InstalledFamily(const QString& name) {
    for (const QString& family : QFontDatabase::families()) {
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            return family;
        }
    }
    return {};
}

bool SameName(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsFontMonoSpaced(const std::string& fontName, int size, QPainter& painter) {
    const QString family = InstalledFamily(QString::fromStdString(fontName));
    // An unknown family has to be refused before a QFont is made from it: Qt would silently
    // substitute another font, and the test would measure that one.
    if (family.isEmpty() || !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)) {
        return false;
    }
    QFont font(family);
    // Qt does not accept a pixel size of zero or less, so such a size falls back to 12.
    font.setPixelSize(size > 0 ? size : 12);
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font());
    const auto width = [&metrics](const char* text) {
        // Dropping the fraction lets tiny differences pass: 57.2 and 57.8 count as equal, but 57.9
        // and 58.1 do not.
        return std::trunc(metrics.horizontalAdvance(QString::fromLatin1(text)));
    };
    const double a = width("1i1lill.");
    return a == width("wmw-zpr#") && a == width("        ");
}

// The first font to pass ends the search. On the fallback path the painter may be left with a
// different font from the one put into the list, since each test sets its own.
void GetReasonableFonts(int size, std::vector<std::string>& fonts, QPainter& painter) {
    fonts.clear();
    std::string remembered;
    const auto tryFont = [&](const std::string& name) {
        if (IsFontMonoSpaced(name, size, painter)) {
            fonts.push_back(name);
            return true;
        }
        // Only a name that has just failed the test gets here, and the first of the two to be met
        // is kept.
        if (remembered.empty() && (SameName(name, "Andale Mono") || SameName(name, "Monaco"))) {
            remembered = name;
        }
        return false;
    };
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (tryFont(fixed.family().toStdString())) {
        return;
    }
    for (const QString& family : QFontDatabase::families()) {
        if (tryFont(family.toStdString())) {
            return;
        }
    }
    fonts.push_back(remembered.empty() ? std::string("System") : remembered);
}

} // namespace hexedit::HexEditCanvasStatics
