/*
 * Holds one process-wide table of functions and one of hidden names. Library names are folded on
 * registering, removing and finding alike, so that all three build the same key.
 */
#include "framework/FunctionRegistry.h"

#include "framework/TextCase.h"

#include <map>
#include <utility>

namespace framework {

namespace {

struct Registry {
    // (folded library name, function name) to the function.
    std::map<std::pair<std::string, std::string>, FunctionRegistry::Function, std::less<>>
        functions;
    // Hidden names with the number of hooks that hide each.
    std::map<std::string, int, std::less<>> hidden;
};

// Built on first use, so a registration made during static initialisation finds it ready.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

void FunctionRegistry::Register(std::string_view library, std::string_view name,
                                Function function) {
    TheRegistry().functions[{FoldCase(library), std::string(name)}] = function;
}

void FunctionRegistry::Unregister(std::string_view library, std::string_view name) {
    TheRegistry().functions.erase({FoldCase(library), std::string(name)});
}

FunctionRegistry::Function FunctionRegistry::Find(std::string_view name, std::string_view library) {
    Registry& registry = TheRegistry();
    // Hiding is checked first and applies whatever the library; the registration itself stays and
    // is found again afterwards.
    if (registry.hidden.contains(name)) {
        return nullptr;
    }
    const auto found = registry.functions.find(std::pair{FoldCase(library), std::string(name)});
    return found == registry.functions.end() ? nullptr : found->second;
}

FunctionRegistry::Hidden::Hidden(std::string name) : mName(std::move(name)) {
    ++TheRegistry().hidden[mName];
}

FunctionRegistry::Hidden::~Hidden() {
    auto& hidden = TheRegistry().hidden;
    const auto found = hidden.find(mName);
    // With two Hidden objects for one name, the first to go lowers the count from 2 to 1 and the
    // name stays hidden. At 0 the entry must be erased, because Find tests only for its presence.
    if (found != hidden.end() && --found->second == 0) {
        hidden.erase(found);
    }
}

} // namespace framework
