#pragma once
// The platform functions that the layer looks up by name at run time (the application map of the
// preferences store, the error-returning bundle loader) are registered with the framework the
// first time the layer needs one. Tests that put functions of their own under those names do so
// after the first use, for example in SetUpTestSuite.

namespace CoreFoundation::detail {

void EnsureStoreFunctionsRegistered();

} // namespace CoreFoundation::detail
