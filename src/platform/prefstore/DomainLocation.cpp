/*
 * Picks the path of a domain's file at each call: the folder's case-blind match if there is one,
 * else the path as requested.
 */
#include "platform/prefstore/DomainLocation.h"

#include "framework/FileLookup.h"

namespace prefstore {

std::filesystem::path DomainLocation::Resolve() const {
    return framework::FindFileIgnoringCase(folder, fileName).value_or(Requested());
}

} // namespace prefstore
