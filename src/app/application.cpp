/*
 * Builds the main window, runs the event loop and shows a nocturo::Exception instead of letting it
 * end the program. The notify override covers events that Qt delivers, while createMainWindow
 * covers the form's construction, which happens before the loop runs.
 */
#include "application.h"

#include "errors.h"

NocturoApplication::NocturoApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Nocturo"));
    setDesktopFileName(QStringLiteral("nocturo"));
    // The window hides while a schedule runs; only closing it ends the program.
    setQuitOnLastWindowClosed(false);
}

bool NocturoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const nocturo::Exception& error) {
        showError(error);
        return true;
    }
}

TForm1* createMainWindow(WindowServices services)
{
    TForm1* form = nullptr;
    try {
        form = new TForm1(std::move(services));
    } catch (const nocturo::Exception& error) {
        // A constructor that throws leaves no object, so the global must not keep pointing at one.
        Form1 = nullptr;
        showError(error);
        return nullptr;
    }
    nocturo::runTrapped(*form, [form] { form->FormCreate(form); });
    form->centreOnDesktop();
    form->show();
    return form;
}

int runProgram(NocturoApplication& application, WindowServices services,
               const std::function<void(TForm1&)>& whenShown)
{
    // Owns the form until the loop has ended, so it is destroyed before the caller's application
    // object.
    std::unique_ptr<TForm1> form(createMainWindow(std::move(services)));
    if (!form)
        return 0;
    if (whenShown)
        whenShown(*form);
    QObject::connect(form.get(), &TForm1::closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    return application.exec();
}
