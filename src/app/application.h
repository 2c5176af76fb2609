#pragma once
// Start-up and the frame around every event: the program's errors are caught
// around each event, menu command and timer tick and shown in the error box, and
// the program goes on.

#include "error_display.h"
#include "unit1.h"

#include <QApplication>

#include <functional>

class NocturoApplication : public QApplication {
public:
    NocturoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Creates the main window (its components, then FormCreate inside the trap),
// centres it and shows it. Returns nullptr when the window could not be composed,
// after the error has been shown.
TForm1* createMainWindow(WindowServices services);

// The whole start-up: title, main window, message loop. Returns the exit code.
// whenShown runs once the window is first shown, before the loop.
int runProgram(NocturoApplication& application, WindowServices services,
               const std::function<void(TForm1&)>& whenShown = {});
