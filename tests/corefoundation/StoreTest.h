#pragma once
// The fixture of the store, bundle and URL tests of the value layer: an empty temporary root per
// test, the store's domains dropped before the live-object count is checked, and the objects the
// layer keeps for the process (the main bundle) made before the first test.

#include "TemporaryStoreRoot.h"
#include "ValueTest.h"

#include <filesystem>
#include <fstream>
#include <string>

class StoreTest : public ValueTest {
public:
    static void SetUpTestSuite() {
        ValueTest::SetUpTestSuite();
        CoreFoundation::CFBundle::Application();
    }

protected:
    void TearDown() override {
        _CFPreferencesResetForTests();
        ValueTest::TearDown();
    }

    static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    TemporaryStoreRoot mRoot;
};
