#pragma once
// Runs a QtTest class inside the program's own application object, so that events
// pass through the same error trap as in the program.

#include "application.h"

#include <QTest>

#define NOCTURO_GUI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        NocturoApplication application(argc, argv);                                                \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
