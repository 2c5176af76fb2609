#pragma once
// One running program per settings file and login session, through the session bus. The
// first start owns a name made from the settings file's path and the session and answers
// org.freedesktop.Application's Activate there by showing its window; a later start with
// the same file in the same session finds the name taken, asks its owner to show itself,
// handing on its launcher's token, and ends. Without a session bus every start runs on
// its own.

#include "launch_token.h"

#include <QDBusPendingCall>
#include <QObject>
#include <QVariantMap>

#include <optional>
#include <string>

class TForm1;

class RunningInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // Asks for the name for the settings file at settingsPath (the file Save writes) in
    // loginSession (platform::loginSession()), without waiting for the answer.
    RunningInstance(const std::string& settingsPath, const std::string& loginSession,
                    LaunchToken token);

    // The running program with the same settings file showed its window: this start
    // is to end. The first call reads the bus's answer and, when another program holds
    // the name, asks that one to show its window with this start's token, waiting at most
    // kAnswerMs: a program that does not answer (hung, stopped) is taken as gone.
    [[nodiscard]] bool handedOver();

    // From now on a request to show the window is carried out at once; one that came
    // earlier (while the window was being made) is carried out now.
    void setReady();

    // The token of the start that asked last, once: the window is shown with it.
    LaunchToken takeLaunchToken();

    static constexpr int kAnswerMs = 2000;

public slots:
    // A later start asks this program to show its window; the platform data carries its
    // launcher's token.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    void showRequested();

private:
    QString name_;
    LaunchToken startToken_;
    std::optional<QDBusPendingCall> nameRequest_;
    bool handedOver_ = false;
    bool ready_ = false;
    bool pending_ = false;
    LaunchToken token_;
};

// Each time a later start asks, shows form as "&Apri" does, with that start's token.
void showWindowOnRequest(RunningInstance& instance, TForm1& form);
