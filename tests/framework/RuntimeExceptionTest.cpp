/*
 * Checks that specific exceptions can be caught as the common base by reference with their message
 * intact, and that one thrown or built without a message has an empty one.
 */
#include "framework/RuntimeException.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeException, FamilyIsCaughtAsRuntimeExceptionWithItsMessage) {
    try {
        throw framework::TypeMismatchException("CFTypeRef &h10 has CFTypeID 7; CFTypeID 8 was expected.");
    } catch (const framework::RuntimeException& e) {
        EXPECT_EQ(e.Message(), "CFTypeRef &h10 has CFTypeID 7; CFTypeID 8 was expected.");
    }
    EXPECT_THROW(throw framework::OutOfBoundsException(), framework::RuntimeException);
    EXPECT_EQ(framework::NilObjectException().Message(), "");
}

} // namespace
