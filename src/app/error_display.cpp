/*
 * Shows errors and warnings through one function object shared by the whole process, a modal
 * message box until setErrorDisplay() puts another in its place.
 */
#include "error_display.h"

#include "errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {

ErrorDisplay& currentErrorDisplay()
{
    static ErrorDisplay display = messageBoxErrorDisplay;
    return display;
}

} // namespace

void messageBoxErrorDisplay(const QString& text, BoxIcon icon)
{
    QMessageBox box(icon == BoxIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical,
                    QApplication::applicationName(), text, QMessageBox::Ok);
    // exec() runs an event loop of its own: the caller waits until the box closes, while timers
    // and other events go on being handled.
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
    currentErrorDisplay()(text, BoxIcon::Error);
}

void showWarningText(const QString& text)
{
    currentErrorDisplay()(text, BoxIcon::Warning);
}
