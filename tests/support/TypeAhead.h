#pragma once
// Keys typed far ahead of the program, delivered as a window system queues them: each press and
// each release goes, at its turn, to the window that has the focus then (a box or a sheet that
// opened meanwhile takes the keys after it, as it does on screen), a batch of them on each pass of
// the event loop. The batches decide which of the program's next-pass work (0 ms timers, posted
// events) runs between two keys and which runs only after both.
//
//     TypeAhead typist(window, {{Qt::Key_Tab}, {Qt::Key_B}}, {2, 1, 1});
//     EXPECT_TRUE(typist.Run());

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TypedKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class TypeAhead {
public:
    // batches: the number of presses and releases each pass delivers, taken in turn and repeated.
    TypeAhead(QWidget& window, const std::vector<TypedKey>& keys, std::vector<int> batches)
        : mWindow(window), mBatches(std::move(batches)) {
        for (const TypedKey& key : keys) {
            mEvents.push_back({QEvent::KeyPress, key});
            mEvents.push_back({QEvent::KeyRelease, key});
        }
        mTimer.setSingleShot(true);
        mTimer.setInterval(0);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Pass(); });
    }

    // Delivers every key inside an event loop of its own, as the program's loop would; then, while
    // a modal window is open or opens on one of the next few passes, Escape. True once the
    // program stays without a modal window for those passes; false when one would not close.
    bool Run() {
        QEventLoop loop;
        mQuit = [&loop] { loop.quit(); };
        mTimer.start();
        loop.exec();
        mQuit = nullptr;
        return !mStuck;
    }

    // What the focused window was sent, for a failure message.
    std::string Delivered() const { return mDelivered; }

private:
    struct Event {
        QEvent::Type type;
        TypedKey key;
    };
    // Passes without a modal window after the last key before the typing ends.
    static constexpr int kQuietPasses = 4;
    // Escapes that may go to modal windows after the last key.
    static constexpr int kMostEscapes = 20;

    void Pass() {
        const int batch = mBatches.empty() ? 1 : mBatches[mPasses++ % mBatches.size()];
        for (int i = 0; i < batch && mNext < mEvents.size(); ++i) {
            // Running while this key is delivered: a modal window it opens gets the next keys.
            mTimer.start();
            Deliver(mEvents[mNext++]);
        }
        if (mNext < mEvents.size()) {
            // After the work this batch asked for on the next pass.
            mTimer.start();
            return;
        }
        if (QApplication::activeModalWidget() != nullptr) {
            mQuiet = 0;
            if (mEscapes++ == kMostEscapes) {
                mStuck = true;
                Finish();
                return;
            }
            mEvents.push_back({QEvent::KeyPress, {Qt::Key_Escape}});
            mEvents.push_back({QEvent::KeyRelease, {Qt::Key_Escape}});
            mTimer.start();
            return;
        }
        if (++mQuiet < kQuietPasses) {
            mTimer.start();
            return;
        }
        Finish();
    }

    void Finish() {
        mTimer.stop();
        if (mQuit) {
            mQuit();
        }
    }

    void Deliver(const Event& event) {
        QWindow* target = QGuiApplication::focusWindow();
        if (target == nullptr) {
            target = mWindow.windowHandle();
        }
        if (target == nullptr) {
            return;
        }
        const char ascii = QTest::keyToAscii(event.key.key);
        const QString text = ascii != 0 ? QString(QChar::fromLatin1(ascii)) : QString();
        if (event.type == QEvent::KeyPress) {
            mDelivered +=
                ascii > ' ' ? std::string(1, ascii) : " <" + std::to_string(event.key.key) + "> ";
        }
        qt_handleKeyEvent(target, event.type, event.key.key, event.key.modifiers, text);
    }

    QWidget& mWindow;
    std::vector<Event> mEvents;
    std::vector<int> mBatches;
    std::size_t mNext = 0;
    std::size_t mPasses = 0;
    int mQuiet = 0;
    int mEscapes = 0;
    bool mStuck = false;
    QTimer mTimer;
    std::function<void()> mQuit;
    std::string mDelivered;
};
