#pragma once
// While it lives, file permissions bind the calling thread even when it runs as the superuser
// (as CI does): the thread lays down the capabilities that override them (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) from its effective set, and takes them up again afterwards. Capabilities
// belong to each thread, so the rest of the process keeps them.

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilePermissionsBind {
public:
    FilePermissionsBind() {
        if (syscall(SYS_capget, &mHeader, mSaved) != 0) {
            return;
        }
        __user_cap_data_struct bound[2] = {mSaved[0], mSaved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            bound[capability / 32].effective &= ~(1u << (capability % 32));
        }
        mBound = syscall(SYS_capset, &mHeader, bound) == 0;
    }
    ~FilePermissionsBind() {
        if (mBound) {
            syscall(SYS_capset, &mHeader, mSaved);
        }
    }
    FilePermissionsBind(const FilePermissionsBind&) = delete;
    FilePermissionsBind& operator=(const FilePermissionsBind&) = delete;

    // Whether permissions bind the thread now: false only when the capabilities could not be laid
    // down.
    bool Binds() const { return mBound || geteuid() != 0; }

private:
    __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2]{};
    bool mBound = false;
};
