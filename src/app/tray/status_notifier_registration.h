#pragma once

#include "status_notifier_entry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Keeps a StatusNotifierItem of this process in the host's list. Qt registers the item
// when the icon shows and once more whenever a watcher takes its bus name; but a
// watcher may take the name before it serves its object (status-notifier-watcher,
// which gtk-sni-tray uses, does), refuses that one call, and Qt never tries again: the
// icon stays out of the restarted tray for good, and with it the way back to a hidden
// window. So the watcher is asked at once, on the connection Qt registered on, whether
// it lists an item of this process. A question refused as well tells that Qt's
// registration was refused: once the watcher answers without the item, the icon is
// registered again. A question answered tells that Qt's registration reached a watcher
// that serves: a busy desktop may take seconds to list the item, and registering again
// meanwhile would show two icons, so the keeper waits long before it does. It registers
// again at most once while the list holds an entry it cannot tell the owner of (a
// watcher might write its entries in a form of its own).
//
// The watcher may start serving between Qt's call and the keeper's question, which it
// then answers: the refusal would only show after the long wait. Qt reports the
// refusal of its call as a warning and nowhere else: no public API tells of it, so the
// keeper reads Qt's warnings for their words (e2e_sni_entry_forms fails when Qt's words
// or its way change); should they change, the long wait still brings the icon back.
class ItemRegistrationKeeper final : public QObject {
public:
    explicit ItemRegistrationKeeper(std::function<void()> registerAgain)
        : registerAgain_(std::move(registerAgain)),
          watcher_(kWatcherService, QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForRegistration)
    {
        current_ = this;
        static const QtMessageHandler previous = qInstallMessageHandler(&readQtMessage);
        previousHandler_ = previous;
        pause_.setSingleShot(true);
        pause_.setInterval(kPauseMs);
        connect(&pause_, &QTimer::timeout, this, &ItemRegistrationKeeper::askWatcher);
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &ItemRegistrationKeeper::check);
    }

    // Qt has just registered the item, or is doing so for a new watcher. The watcher is
    // asked now, then after each pause a bounded number of times (a watcher that never
    // answers gets no endless calls).
    void check()
    {
        questionsLeft_ = kQuestions;
        registrationsLeft_ = kRegistrations;
        firstQuestion_ = true;
        // A refusal reported a moment ago belongs to the registration this check is for.
        refused_ = refusedAt_.isValid() && refusedAt_.elapsed() < kFreshRefusalMs;
        ++round_;
        sinceRegistration_.start();
        pause_.stop();
        askWatcher();
    }

private:
    static constexpr int kPauseMs = 500;
    static constexpr int kQuestions = 30;
    static constexpr int kRegistrations = 3;
    // How long a watcher that took the registration may take to list the item.
    static constexpr qint64 kListingPatienceMs = 10000;
    static constexpr qint64 kFreshRefusalMs = 2000;

    static void readQtMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message)
    {
        if (message.startsWith(QLatin1String("QDBusTrayIcon encountered a D-Bus error")) &&
            QThread::currentThread() == qApp->thread() && current_)
            current_->registrationRefused();
        if (previousHandler_)
            previousHandler_(type, context, message);
    }

    // Qt's last registration was refused: the next answer without the item registers
    // again at once.
    void registrationRefused()
    {
        refused_ = true;
        refusedAt_.start();
        if (questionsLeft_ <= 0) {
            questionsLeft_ = kQuestions;
            pause_.start();
        }
    }

    void askWatcher()
    {
        if (questionsLeft_-- <= 0)
            return;
        auto message = QDBusMessage::createMethodCall(
            kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << kWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
        const unsigned round = ++round_;
        auto* call =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, round] {
            call->deleteLater();
            if (round != round_)
                return;
            const bool first = std::exchange(firstQuestion_, false);
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (reply.isError()) {
                // Not serving its object yet: neither was it for Qt's registration.
                refused_ = refused_ || first;
                pause_.start();
                return;
            }
            askOwners(reply.value().variant().toStringList(), round);
        });
    }

    struct Listing {
        bool thisProcess = false;
        // An entry that names no bus name, or one that nobody owns.
        bool unknownOwner = false;
        int questionsLeft = 0;
    };

    // Asks the bus which process owns each entry's bus name, all at once and without
    // waiting; the listing is judged when the last answer is in.
    void askOwners(const QStringList& items, unsigned round)
    {
        auto listing = std::make_shared<Listing>();
        QStringList services;
        for (const QString& item : items) {
            // Qt's item has a bus connection of its own, and a well-known name on it.
            const QString service =
                QString::fromStdString(nocturo::statusNotifierItemBusName(item.toStdString()));
            if (service.isEmpty())
                listing->unknownOwner = true;
            else
                services << service;
        }
        listing->questionsLeft = static_cast<int>(services.size());
        if (services.isEmpty()) {
            judge(*listing);
            return;
        }
        const auto self = static_cast<uint>(QCoreApplication::applicationPid());
        for (const QString& service : services) {
            auto message = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetConnectionUnixProcessID"));
            message << service;
            auto* call =
                new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
            connect(call, &QDBusPendingCallWatcher::finished, this,
                    [this, call, round, listing, self] {
                        call->deleteLater();
                        const QDBusPendingReply<uint> owner = *call;
                        if (owner.isError())
                            listing->unknownOwner = true;
                        else if (owner.value() == self)
                            listing->thisProcess = true;
                        if (--listing->questionsLeft == 0 && round == round_)
                            judge(*listing);
                    });
        }
    }

    void judge(const Listing& listing)
    {
        if (listing.thisProcess)
            return;
        if (listing.unknownOwner)
            registrationsLeft_ = std::min(registrationsLeft_, 1);
        const bool due = refused_ || sinceRegistration_.elapsed() >= kListingPatienceMs;
        if (due && registrationsLeft_ > 0) {
            --registrationsLeft_;
            refused_ = false;
            registerAgain_();
            sinceRegistration_.start();
        }
        pause_.start();
    }

    std::function<void()> registerAgain_;
    QDBusServiceWatcher watcher_;
    QTimer pause_;
    QElapsedTimer sinceRegistration_;
    QElapsedTimer refusedAt_;
    static inline QPointer<ItemRegistrationKeeper> current_;
    static inline QtMessageHandler previousHandler_ = nullptr;
    int questionsLeft_ = 0;
    int registrationsLeft_ = 0;
    // Answers to a round of questions before the latest one are stale.
    unsigned round_ = 0;
    bool firstQuestion_ = false;
    // Qt's registration met a watcher that did not serve yet.
    bool refused_ = false;
};
