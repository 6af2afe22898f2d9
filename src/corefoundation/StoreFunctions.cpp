/*
 * Registers the platform's run-time functions on the first call; threads arriving meanwhile wait
 * until that is done.
 */
#include "corefoundation/StoreFunctions.h"

#include "platform/prefstore/CFPreferences.h"

#include <mutex>

namespace CoreFoundation::detail {

void EnsureStoreFunctionsRegistered() {
    static std::once_flag once;
    std::call_once(once, [] { _CFPreferencesRegisterRunTimeFunctions(); });
}

} // namespace CoreFoundation::detail
