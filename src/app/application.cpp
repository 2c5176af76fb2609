#include "application.h"

#include "errors.h"

#include <QMessageBox>

namespace {

ErrorDisplay& currentErrorDisplay()
{
    static ErrorDisplay display = messageBoxErrorDisplay;
    return display;
}

} // namespace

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

void messageBoxErrorDisplay(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

void setErrorDisplay(ErrorDisplay display)
{
    currentErrorDisplay() = std::move(display);
}

void showError(const std::exception& error)
{
    showErrorText(QString::fromStdString(nocturo::errorDisplayText(error.what())));
}

void showErrorText(const QString& text)
{
    currentErrorDisplay()(text);
}

TForm1* createMainWindow(WindowServices services)
{
    TForm1* form = nullptr;
    try {
        form = new TForm1(std::move(services));
    } catch (const nocturo::Exception& error) {
        Form1 = nullptr;
        showError(error);
        return nullptr;
    }
    nocturo::runTrapped(*form, [form] { form->FormCreate(form); });
    form->centreOnDesktop();
    form->show();
    return form;
}

int runProgram(NocturoApplication& application, WindowServices services)
{
    std::unique_ptr<TForm1> form(createMainWindow(std::move(services)));
    if (!form)
        return 0;
    QObject::connect(form.get(), &TForm1::closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    return application.exec();
}
