#pragma once
// Stands, while it lives, for the file system and the clock that the preferences store holds a
// file's times against: every file shows the moment the test stamps as its times (as a file system
// that steps by whole seconds gives every change within one second), the clock shows the moment
// the test sets, and whether the file system stamps by this machine's clock at all is the test's to
// say. So a test decides exactly whether a file's times can tell its changes, without waiting.

#include "platform/prefstore/FileClock.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>

class TestFileClock final : public prefstore::FileClock {
public:
    static constexpr std::int64_t kMillisecond = 1'000'000;
    static constexpr std::int64_t kSecond = 1'000'000'000;
    // A whole second, as a file system whose times step by whole seconds stamps its files.
    static constexpr std::int64_t kWholeSecond = 1'700'000'000 * kSecond;
    // From when on times stamped kWholeSecond tell every change: a step of two seconds (FAT's, the
    // longest) and a margin of 50 ms later.
    static constexpr std::int64_t kWholeSecondTells = kWholeSecond + 2'050 * kMillisecond;

    // Files stamped kWholeSecond, and the clock 150 ms later: their times cannot tell yet.
    TestFileClock() { Use(this); }
    ~TestFileClock() override { Use(nullptr); }
    TestFileClock(const TestFileClock&) = delete;
    TestFileClock& operator=(const TestFileClock&) = delete;

    // Every file shows this moment as when it was last modified and changed.
    void Stamp(std::int64_t moment) { mStamp = moment; }
    void SetNow(std::int64_t now) { mNow = now; }
    // A minute passes: long enough for any file system's times to tell.
    void Settle() { mNow += 60 * kSecond; }
    // Every file shows this inode number, as a replacement may get the number of the file it
    // replaced.
    void ShowInode(ino_t inode) { mInode = inode; }
    // False: the file system stamps by another machine's clock, as a network file system does.
    void StampByThisClock(bool thisClock) { mThisClock = thisClock; }

    std::int64_t Now() const override { return mNow; }
    void Show(struct stat& info) const override {
        info.st_mtim = info.st_ctim = timespec{mStamp / kSecond, mStamp % kSecond};
        if (mInode) {
            info.st_ino = *mInode;
        }
    }
    bool StampsByThisClock(int) const override { return mThisClock; }

private:
    std::int64_t mStamp = kWholeSecond;
    std::int64_t mNow = kWholeSecond + 150 * kMillisecond;
    std::optional<ino_t> mInode;
    bool mThisClock = true;
};
