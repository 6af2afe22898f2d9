#pragma once
// The two kinds of file that the program opens: property lists and application bundles. The Open
// dialog and the domain chooser's file drop accept exactly these.

#include "framework/FileType.h"

#include <QStringList>

#include <string>
#include <vector>

namespace FileTypesForOpen {

const framework::FileType& Plist();
const framework::FileType& App();
// Both, in this order.
const std::vector<framework::FileType>& List();
// The filter text "Property List;Application": the type names joined by ";".
std::string All();
// The same filter as Qt's file dialogs take it: both types together first, then each alone.
QStringList NameFilters();

} // namespace FileTypesForOpen
