#include "running_instance.h"

#include "instance_name.h"
#include "unit1.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// RequestName's flag and answers, as the bus daemon numbers them.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// The path with links and "." and ".." resolved, as far as it exists: the same file
// reached by another name gives the same name on the bus.
std::string resolvedPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved.string();
}

QString objectPath()
{
    return QString::fromLatin1(nocturo::kInstanceObjectPath.data(),
                               static_cast<qsizetype>(nocturo::kInstanceObjectPath.size()));
}

QDBusMessage requestName(const QString& name, uint flags)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("RequestName"));
    message << name << flags;
    return message;
}

} // namespace

RunningInstance::RunningInstance(const std::string& settingsPath, const std::string& loginSession,
                                 LaunchToken token)
    : startToken_(std::move(token))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    name_ = QString::fromStdString(
        nocturo::instanceBusNameFor(resolvedPath(settingsPath), loginSession));
    // Served before the name is taken, so that no later start finds the name without it.
    bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    // Only the bus daemon answers this one, at once; handedOver() reads the answer.
    nameRequest_.emplace(bus.asyncCall(requestName(name_, kDoNotQueue), kAnswerMs));
}

bool RunningInstance::handedOver()
{
    if (!nameRequest_)
        return handedOver_;
    QDBusPendingCall request = *nameRequest_;
    nameRequest_.reset();
    request.waitForFinished();
    const QDBusMessage taken = request.reply();
    if (taken.type() != QDBusMessage::ReplyMessage)
        return false;
    const uint answer = taken.arguments().value(0).toUInt();
    if (answer == kPrimaryOwner || answer == kAlreadyOwner)
        return false;

    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage activate = QDBusMessage::createMethodCall(
        name_, objectPath(), QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    activate << platformDataOf(startToken_);
    activate.setAutoStartService(false);
    const QDBusMessage shown = bus.call(activate, QDBus::Block, kAnswerMs);
    handedOver_ = shown.type() == QDBusMessage::ReplyMessage;
    if (!handedOver_) {
        // The owner is hung or just went: this start runs on its own, and answers later
        // starts once the name is free. Nothing waits for this answer.
        bus.send(requestName(name_, 0));
    }
    return handedOver_;
}

void RunningInstance::setReady()
{
    ready_ = true;
    if (std::exchange(pending_, false))
        emit showRequested();
}

LaunchToken RunningInstance::takeLaunchToken()
{
    return std::exchange(token_, {});
}

void RunningInstance::Activate(const QVariantMap& platformData)
{
    token_ = launchTokenOf(platformData);
    if (ready_)
        emit showRequested();
    else
        pending_ = true;
}

void showWindowOnRequest(RunningInstance& instance, TForm1& form)
{
    QObject::connect(&instance, &RunningInstance::showRequested, &form, [&form, &instance] {
        showWithLaunchToken(form, instance.takeLaunchToken(), [&form] { form.Esci1Click(&form); });
    });
}
