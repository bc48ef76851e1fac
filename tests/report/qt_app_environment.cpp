#include "platform/app/application.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Font metrics, printers, viewers and windows need the application (and its
// Qt application) for the whole run.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<vorna::TApplication>(); }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<vorna::TApplication> app_;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
