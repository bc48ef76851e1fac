#include "platform/app/application.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Font metrics, printers, viewers and windows need the application (and its
// Qt application) for the whole run.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Numbers and dates are expected with Brazilian separators whatever
        // the environment the runner passes on.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_ = std::make_unique<vorna::TApplication>();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<vorna::TApplication> app_;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
