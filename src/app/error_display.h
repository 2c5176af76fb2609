#pragma once
// The error box: how an error that reaches the window is shown. Tests replace the
// box to record what it would show.

#include <QString>

#include <exception>
#include <functional>

using ErrorDisplay = std::function<void(const QString& text)>;
// Shows the error's message with its closing ".".
void showError(const std::exception& error);
// The same for a text that already has its closing ".".
void showErrorText(const QString& text);
void setErrorDisplay(ErrorDisplay display);
void messageBoxErrorDisplay(const QString& text);
