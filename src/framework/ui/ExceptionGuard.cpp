#include "framework/ui/ExceptionGuard.h"

#include "framework/ui/Application.h"
#include "framework/ui/OperationStep.h"
#include "framework/ui/Services.h"

#include <string>
#include <typeinfo>

namespace framework {

namespace {

thread_local int gGuardDepth = 0;

class Deeper {
public:
    Deeper() noexcept { ++gGuardDepth; }
    ~Deeper() { --gGuardDepth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

QString Describe(const std::exception& e) {
    return QString::fromUtf8(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

// Shows the failure through the application, or logs it when it is a repeat, when a message is
// already up, or when there is no application object that handles it.
void Deliver(const RuntimeException& e) {
    ExceptionThrottle& throttle = UnhandledExceptionThrottle();
    const std::string identity = std::string(typeid(e).name()) + '\n' + e.what();
    if (!throttle.ShouldShow(identity)) {
        Services::SystemLog(QStringLiteral("That last operation failed again: ") + Describe(e));
        return;
    }
    bool handled = false;
    Application* const app = Application::Instance();
    if (app != nullptr) {
        throttle.BeginShowing();
        try {
            handled = app->Event_UnhandledException(e);
        } catch (...) {
            handled = false;
        }
        throttle.EndShowing();
    }
    if (!handled) {
        Services::SystemLog(QStringLiteral("Unhandled exception: ") + Describe(e));
    }
}

} // namespace

void ReportUnhandledException(std::exception_ptr error) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const RuntimeException& e) {
            Deliver(e);
        } catch (const std::exception& e) {
            Deliver(RuntimeException(e.what()));
        } catch (...) {
            Deliver(RuntimeException("unknown exception"));
        }
    } catch (...) {
        // Logging itself failed; nothing is left that could report it.
    }
}

bool Guard(const std::function<void()>& fn) noexcept {
    const Deeper deeper;
    try {
        fn();
        return true;
    } catch (const SessionEndingStop&) {
        // An operation stopped for the end of the session, which the event loop carries out.
        return false;
    } catch (...) {
        ReportUnhandledException(std::current_exception());
        return false;
    }
}

int GuardDepth() noexcept {
    return gGuardDepth;
}

ExceptionThrottle& UnhandledExceptionThrottle() {
    static ExceptionThrottle throttle;
    return throttle;
}

} // namespace framework
