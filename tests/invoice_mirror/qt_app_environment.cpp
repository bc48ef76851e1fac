#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The print dialog's printer needs a Qt application for the whole run. The
// pages are checked with the Brazilian separators the layouts are made for,
// whatever locale the machine runs the tests under.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "invoice_mirror_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
