#pragma once
// The bridge's exception: a class could not be made or extended at run time. Its error number is
// always -1.

#include "framework/RuntimeException.h"

#include <cstdint>
#include <string>

class VellumarkException : public framework::RuntimeException {
public:
    explicit VellumarkException(std::string message)
        : framework::RuntimeException(std::move(message)) {}
    std::int64_t ErrorNumber() const { return -1; }
};
