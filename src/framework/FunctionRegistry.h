#pragma once
// The functions that libraries offer for lookup by name at run time, behind
// System::IsFunctionAvailable: a library registers each function with its name and the library's
// name, and callers find it by the two names.
//
// Register explicitly (for example from the library's own set-up function, called before the
// first lookup): a registration in a static initialiser of a static library is dropped by the
// linker when nothing else refers to its object file.

#include <string>
#include <string_view>

namespace framework {

class FunctionRegistry {
public:
    // Any function pointer, stored in this one type (casts between function pointer types and
    // back are exact).
    using Function = void (*)();

    // A second registration of the same name in the same library replaces the first.
    static void Register(std::string_view library, std::string_view name, Function function);
    template <class R, class... Args>
    static void Register(std::string_view library, std::string_view name, R (*function)(Args...)) {
        Register(library, name, reinterpret_cast<Function>(function));
    }
    static void Unregister(std::string_view library, std::string_view name);

    // The function, or nullptr when no library registered it or a test hides it. The name compares
    // exactly, the library ignoring case.
    static Function Find(std::string_view name, std::string_view library);
    template <class F> static F* Find(std::string_view name, std::string_view library) {
        return reinterpret_cast<F*>(Find(name, library));
    }

    // While it lives, the name is not found in any library (for tests of the fallback paths).
    class Hidden {
    public:
        explicit Hidden(std::string name);
        ~Hidden();
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;

    private:
        std::string mName;
    };
};

} // namespace framework
