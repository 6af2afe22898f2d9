/*
 * Holds the one table of openable file types and derives from it the filter texts for the dialogs.
 * Plist and App pick entries of List by position, and All and NameFilters walk it in order.
 */
#include "app/FileTypesForOpen.h"

namespace FileTypesForOpen {

const std::vector<framework::FileType>& List() {
    // The order is fixed: Plist reads index 0 and App index 1.
    static const std::vector<framework::FileType> types = {
        {"Property List", ".plist", "com.apple.property-list", true},
        {"Application", ".app", "com.apple.application-bundle", true},
    };
    return types;
}

const framework::FileType& Plist() {
    return List()[0];
}

const framework::FileType& App() {
    return List()[1];
}

std::string All() {
    std::string filter;
    for (const framework::FileType& type : List()) {
        // The separator goes before each name but the first, so none trails at the end.
        filter += (filter.empty() ? "" : ";") + type.name;
    }
    return filter;
}

QStringList NameFilters() {
    QStringList names;
    QStringList patterns;
    QStringList filters;
    for (const framework::FileType& type : List()) {
        names << QString::fromStdString(type.name);
        patterns << QStringLiteral("*") + QString::fromStdString(type.extension);
        filters << QString::fromStdString(type.NameFilter());
    }
    // Built last but put first: "Property List or Application (*.plist *.app)".
    filters.prepend(names.join(QStringLiteral(" or ")) + QStringLiteral(" (") +
                    patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    return filters;
}

} // namespace FileTypesForOpen
