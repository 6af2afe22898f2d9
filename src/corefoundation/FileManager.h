#pragma once
// The file helpers of the layer.

#include "framework/FolderItem.h"

#include <string>

namespace FileManager {

// The item's POSIX path (its native path on this platform).
std::string POSIXPath(const framework::FolderItem& item);

} // namespace FileManager
