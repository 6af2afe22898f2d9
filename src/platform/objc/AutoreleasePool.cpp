#include "platform/objc/AutoreleasePool.h"

#include "platform/objc/Foundation.h"
#include "platform/objc/Runtime.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>
#include <vector>

namespace objc {

namespace {

struct Pending {
    const void* object;
    bool isCF;
    int loopLevel;
};

int CurrentLoopLevel() {
    return QThread::currentThread()->loopLevel();
}

class Pool {
public:
    ~Pool() {
        while (!mPending.empty()) {
            Give(TakeLast());
        }
    }

    void Add(const void* object, bool isCF) {
        HookEventLoop();
        mPending.push_back({object, isCF, CurrentLoopLevel()});
    }

    std::size_t Size() const { return mPending.size(); }

    void PushScope() { mScopes.push_back(mPending.size()); }
    // Releases what the innermost scope collected. A release may autorelease more (a dealloc
    // that hands something out); those are drained too.
    void PopScope() {
        while (mPending.size() > mScopes.back()) {
            Give(TakeLast());
        }
        mScopes.pop_back();
    }

    // A pass of the event loop: releases the entries made at its loop level or deeper.
    void DrainLoopPass() {
        const int level = CurrentLoopLevel();
        while (!mPending.empty() && mPending.back().loopLevel >= level) {
            Give(TakeLast());
        }
    }

private:
    Pending TakeLast() {
        const Pending last = mPending.back();
        mPending.pop_back();
        // A scope whose entries a loop pass drained must not claim later ones of an outer scope.
        for (std::size_t& mark : mScopes) {
            mark = std::min(mark, mPending.size());
        }
        return last;
    }

    static void Give(const Pending& pending) {
        if (pending.isCF) {
            CFRelease(pending.object);
            return;
        }
        try {
            Send<void()>(static_cast<Id>(const_cast<void*>(pending.object)), "release");
        } catch (...) {
            ReportUncaughtException(std::current_exception());
        }
    }

    // Drains once per pass of this thread's event loop, from the first autorelease after the
    // thread has one (a thread without a loop drains only through scopes).
    void HookEventLoop() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher == nullptr || dispatcher == mHooked) {
            return;
        }
        mHooked = dispatcher;
        const auto drain = [this] { DrainLoopPass(); };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, drain);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, drain);
    }

    std::vector<Pending> mPending;
    // Where each open scope began in mPending, outermost first.
    std::vector<std::size_t> mScopes;
    QPointer<QAbstractEventDispatcher> mHooked;
};

Pool& ThreadPool() {
    thread_local Pool pool;
    return pool;
}

} // namespace

Id Autorelease(Id object) {
    if (object != nullptr) {
        ThreadPool().Add(object, false);
    }
    return object;
}

CFTypeRef AutoreleaseCF(CFTypeRef object) {
    if (object != nullptr) {
        ThreadPool().Add(object, true);
    }
    return object;
}

AutoreleasePool::AutoreleasePool() {
    ThreadPool().PushScope();
}

AutoreleasePool::~AutoreleasePool() {
    ThreadPool().PopScope();
}

std::size_t PendingAutoreleaseCount() {
    return ThreadPool().Size();
}

} // namespace objc
