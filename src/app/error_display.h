#pragma once
// The error box: how an error that reaches the window is shown, and the same box with
// the warning icon for what may still go wrong. Tests replace the box to record what it
// would show.

#include <QString>

#include <exception>
#include <functional>

enum class BoxIcon { Error, Warning };

using ErrorDisplay = std::function<void(const QString& text, BoxIcon icon)>;
// Shows the error's message with its closing ".".
void showError(const std::exception& error);
// The same for a text that already has its closing ".".
void showErrorText(const QString& text);
// A warning whose text already has its closing ".".
void showWarningText(const QString& text);
void setErrorDisplay(ErrorDisplay display);
void messageBoxErrorDisplay(const QString& text, BoxIcon icon);
