#pragma once

#include <embedding/Application.hpp>

#include <QTest>

/// QTEST_MAIN with the application object `App` runs under (its event delivery catches
/// exceptions for the toolkit-error hook).
#define SABLEFIN_TEST_MAIN(TestObject)                                  \
    int main(int argc, char** argv) {                                   \
        embedding::Application application(argc, argv);                 \
        application.setAttribute(Qt::AA_Use96Dpi, true);                \
        TestObject test;                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                      \
        return QTest::qExec(&test, argc, argv);                         \
    }
