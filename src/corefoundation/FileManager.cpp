/*
 * Answers a folder item's path by handing on its native path.
 */
#include "corefoundation/FileManager.h"

namespace FileManager {

std::string POSIXPath(const framework::FolderItem& item) {
    return item.NativePath();
}

} // namespace FileManager
