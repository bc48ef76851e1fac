// The main of every test program: the conditions the tests are written for,
// whoever starts them (ctest, a developer, a debugger).

#include <QByteArray>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Windows are shown for real, on the platform that needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Numbers and dates with Brazilian conventions unless a test says otherwise.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Pictures of the windows tests show go here.
    if (qEnvironmentVariableIsEmpty("VORNA_TEST_OUTPUT"))
        qputenv("VORNA_TEST_OUTPUT", VORNA_TEST_OUTPUT_DIR);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
