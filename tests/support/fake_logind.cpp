// A stand-in for systemd-logind on a private "system" bus, for tests only. It owns
// org.freedesktop.login1, answers PowerOff(bool) and Reboot(bool) as the real manager
// does (a call with a wrong signature is rejected), and appends one line per call to a
// record file: "<Method> <true|false> <CLOCK_BOOTTIME ms> <CLOCK_REALTIME ms>".
//
// What it answers can be set while it runs, in DIR/logind-answers (read at every call;
// no file: every question "yes", every request accepted, no lock, only the caller's
// user logged in). One setting a line:
//   CanPowerOff ANSWER | CanReboot ANSWER     yes, challenge, no, na
//   PowerOff error NAME|MESSAGE               the request is recorded, then refused
//   Reboot error NAME|MESSAGE
//   Inhibitor WHAT|WHO|WHY|MODE|UID|PID       one entry of ListInhibitors
//   User UID|NAME                             one entry of ListUsers (instead of the caller's)
//   Wrong METHOD                              the first call of METHOD (any of the
//                                             manager's) is answered with a uint32, an
//                                             answer of the wrong kind; later ones rightly
//   Session ID|UID|NAME|CLASS                 one entry of ListSessions (instead of the
//                                             caller's one session of class "user"), its
//                                             Class served by its object
//   Release N                                 read when it starts: from 257 on the manager
//                                             serves the property BlockWeakInhibited ("")
//                                             as systemd 257 does (its lock modes stay 252's)
// Each question (CanPowerOff, CanReboot, ListInhibitors, ListUsers, ListSessions) is
// appended to RECORDFILE.questions as "<Method> <CLOCK_REALTIME ms>".
//
// Locks: Inhibit(what, who, why, mode) hands back one end of a pipe and sees the lock
// let go as end-of-file on the other; it knows the modes "block" and "delay" alone and
// refuses any other with InvalidArgs, as systemd 252 does. Each lock taken, refused and
// let go is a line in RECORDFILE.locks: "<take|refuse|release>\t<what>\t<who>\t<why>\t
// <mode>\t<CLOCK_BOOTTIME ms>\t<CLOCK_REALTIME ms>". A test has PrepareForSleep(b)
// sent by calling org.nocturo.test.FakeLogind.AnnounceSleep(b) at /org/nocturo/test.
//
// Usage: fake_logind DIR RECORDFILE
// It refuses to start unless DBUS_SYSTEM_BUS_ADDRESS is a unix socket inside DIR, so
// that it can never stand in the way of a real login manager.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::int64_t clockMilliseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// True when address is exactly one "unix:path=..." whose socket lies below dir.
bool isUnixSocketInside(std::string_view address, const std::filesystem::path& dir)
{
    constexpr std::string_view prefix = "unix:path=";
    if (!address.starts_with(prefix) || address.find(';') != std::string_view::npos)
        return false;
    address.remove_prefix(prefix.size());
    const std::filesystem::path socket{std::string(address.substr(0, address.find(',')))};
    std::error_code error;
    const auto canonicalDir = std::filesystem::canonical(dir, error);
    if (error || !socket.is_absolute())
        return false;
    const auto socketDir = std::filesystem::weakly_canonical(socket.parent_path(), error);
    if (error)
        return false;
    const auto relative = socketDir.lexically_relative(canonicalDir);
    return !relative.empty() && !relative.string().starts_with("..");
}

// --- The answers it is told to give ------------------------------------------------

// ListInhibitors: a(ssssuu).
struct InhibitorEntry {
    QString what, who, why, mode;
    uint uid = 0, pid = 0;
};
QDBusArgument& operator<<(QDBusArgument& out, const InhibitorEntry& entry)
{
    out.beginStructure();
    out << entry.what << entry.who << entry.why << entry.mode << entry.uid << entry.pid;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, InhibitorEntry& entry)
{
    in.beginStructure();
    in >> entry.what >> entry.who >> entry.why >> entry.mode >> entry.uid >> entry.pid;
    in.endStructure();
    return in;
}

// ListUsers: a(uso).
struct UserEntry {
    uint uid = 0;
    QString name;
    QDBusObjectPath path;
};
QDBusArgument& operator<<(QDBusArgument& out, const UserEntry& entry)
{
    out.beginStructure();
    out << entry.uid << entry.name << entry.path;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, UserEntry& entry)
{
    in.beginStructure();
    in >> entry.uid >> entry.name >> entry.path;
    in.endStructure();
    return in;
}

// ListSessions: a(susso).
struct SessionEntry {
    QString id;
    uint uid = 0;
    QString name, seat;
    QDBusObjectPath path;
};
QDBusArgument& operator<<(QDBusArgument& out, const SessionEntry& entry)
{
    out.beginStructure();
    out << entry.id << entry.uid << entry.name << entry.seat << entry.path;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SessionEntry& entry)
{
    in.beginStructure();
    in >> entry.id >> entry.uid >> entry.name >> entry.seat >> entry.path;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(InhibitorEntry)
Q_DECLARE_METATYPE(UserEntry)
Q_DECLARE_METATYPE(SessionEntry)

namespace {

// The lines of DIR/logind-answers that start with key, without it.
QStringList settingsFor(const QString& answersPath, const QString& key)
{
    QStringList values;
    QFile file(answersPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(key + QLatin1Char(' ')))
            values << line.mid(key.size() + 1);
    }
    return values;
}

// --- Sessions ----------------------------------------------------------------------

const QString kSessionsPath = QStringLiteral("/org/freedesktop/login1/session");

struct SessionSetting {
    QString id;
    uint uid = 0;
    QString name;
    QString sessionClass;
};

// The sessions DIR/logind-answers lists; by default the caller's own, of class "user".
QList<SessionSetting> sessionSettings(const QString& answersPath)
{
    QList<SessionSetting> sessions;
    for (const QString& value : settingsFor(answersPath, QStringLiteral("Session"))) {
        const QStringList f = value.split(QLatin1Char('|'));
        if (f.size() == 4)
            sessions.append({f[0], f[1].toUInt(), f[2], f[3]});
    }
    if (sessions.isEmpty())
        sessions.append(
            {QStringLiteral("1"), getuid(), QStringLiteral("caller"), QStringLiteral("user")});
    return sessions;
}

// A session's object path, its id escaped as logind does (a leading digit and any
// character but a letter or digit as "_" and two hex digits).
QString sessionPath(const QString& id)
{
    QString label;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        const bool plain = c.isLetter() || (c.isDigit() && i > 0);
        label += plain && c.unicode() < 128
                     ? QString(c)
                     : QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return kSessionsPath + QLatin1Char('/') + label;
}

// Every session's object: org.freedesktop.DBus.Properties.Get of its Class, read from
// DIR/logind-answers at each call.
class FakeSessionObjects : public QDBusVirtualObject {
public:
    explicit FakeSessionObjects(QString answersPath) : answersPath_(std::move(answersPath)) {}

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get"))
            return false;
        for (const SessionSetting& session : sessionSettings(answersPath_)) {
            if (sessionPath(session.id) != message.path())
                continue;
            if (message.arguments() !=
                QVariantList{QStringLiteral("org.freedesktop.login1.Session"),
                             QStringLiteral("Class")})
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                    QStringLiteral("Unknown property or interface.")));
            else
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(session.sessionClass))));
            return true;
        }
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                     QStringLiteral("Unknown object '%1'.").arg(message.path())));
        return true;
    }

private:
    QString answersPath_;
};

class FakeLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    // Served only as a logind of release 257 or later (Release in DIR/logind-answers).
    Q_PROPERTY(QString BlockWeakInhibited READ blockWeakInhibited)

public:
    FakeLoginManager(const std::string& recordPath, QString answersPath)
        : record_(recordPath, std::ios::app), questions_(recordPath + ".questions", std::ios::app),
          locks_(recordPath + ".locks", std::ios::app), answersPath_(std::move(answersPath))
    {
    }

    [[nodiscard]] bool recordIsOpen() const { return record_.is_open() && locks_.is_open(); }

signals:
    void PrepareForSleep(bool start);

public slots:
    void PowerOff(bool interactive)
    {
        recordCall("PowerOff", interactive);
        if (answerWronglyOnce(QStringLiteral("PowerOff")))
            return;
        refuseWhenTold(QStringLiteral("PowerOff"));
    }
    void Reboot(bool interactive)
    {
        recordCall("Reboot", interactive);
        if (answerWronglyOnce(QStringLiteral("Reboot")))
            return;
        refuseWhenTold(QStringLiteral("Reboot"));
    }

    // --- What a program asks before it requests
    QString CanPowerOff()
    {
        answerWronglyOnce(QStringLiteral("CanPowerOff"));
        return canAnswer(QStringLiteral("CanPowerOff"));
    }
    QString CanReboot()
    {
        answerWronglyOnce(QStringLiteral("CanReboot"));
        return canAnswer(QStringLiteral("CanReboot"));
    }
    QList<InhibitorEntry> ListInhibitors()
    {
        recordQuestion("ListInhibitors");
        answerWronglyOnce(QStringLiteral("ListInhibitors"));
        QList<InhibitorEntry> entries;
        for (const QString& value : settingsFor(answersPath_, QStringLiteral("Inhibitor"))) {
            const QStringList f = value.split(QLatin1Char('|'));
            if (f.size() == 6)
                entries.append({f[0], f[1], f[2], f[3], f[4].toUInt(), f[5].toUInt()});
        }
        return entries;
    }
    QList<UserEntry> ListUsers()
    {
        recordQuestion("ListUsers");
        answerWronglyOnce(QStringLiteral("ListUsers"));
        QList<UserEntry> entries;
        for (const QString& value : settingsFor(answersPath_, QStringLiteral("User"))) {
            const QStringList f = value.split(QLatin1Char('|'));
            if (f.size() == 2)
                entries.append({f[0].toUInt(), f[1], userPath(f[0].toUInt())});
        }
        if (entries.isEmpty())
            entries.append({getuid(), QStringLiteral("caller"), userPath(getuid())});
        return entries;
    }

    QList<SessionEntry> ListSessions()
    {
        recordQuestion("ListSessions");
        QList<SessionEntry> entries;
        for (const SessionSetting& session : sessionSettings(answersPath_))
            entries.append({session.id, session.uid, session.name, QStringLiteral("seat0"),
                            QDBusObjectPath(sessionPath(session.id))});
        return entries;
    }

    [[nodiscard]] static QString blockWeakInhibited() { return {}; }

    // --- Locks
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        if (answerWronglyOnce(QStringLiteral("Inhibit")))
            return {};
        std::string lock = what.toStdString() + '\t' + who.toStdString() + '\t' +
                           why.toStdString() + '\t' + mode.toStdString();
        if (mode != QLatin1String("block") && mode != QLatin1String("delay")) {
            recordLock("refuse", lock);
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("Unknown lock mode %1").arg(mode));
            return {};
        }
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
            return {};
        }
        recordLock("take", lock);
        auto* release = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        connect(release, &QSocketNotifier::activated, this, [this, release, lock, fd = ends[0]] {
            char byte = 0;
            if (read(fd, &byte, 1) > 0)
                return;
            // Every copy of the other end is closed: the lock is let go.
            recordLock("release", lock);
            release->setEnabled(false);
            release->deleteLater();
            close(fd);
        });
        QDBusUnixFileDescriptor handedOut(ends[1]); // a copy of its own
        close(ends[1]);
        return handedOut;
    }

private:
    static QDBusObjectPath userPath(uint uid)
    {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/user/_%1").arg(uid));
    }

    // Answers this call with a uint32 when told so for the method, once: the slot's own
    // answer is then dropped by QtDBus.
    bool answerWronglyOnce(const QString& method)
    {
        if (answeredWrongly_.contains(method) ||
            !settingsFor(answersPath_, QStringLiteral("Wrong")).contains(method))
            return false;
        answeredWrongly_ << method;
        setDelayedReply(true);
        connection().send(message().createReply(QVariant::fromValue(7U)));
        return true;
    }

    QString canAnswer(const QString& method)
    {
        recordQuestion(method.toStdString().c_str());
        const QStringList told = settingsFor(answersPath_, method);
        return told.isEmpty() ? QStringLiteral("yes") : told.constLast();
    }

    void refuseWhenTold(const QString& method)
    {
        for (const QString& value : settingsFor(answersPath_, method)) {
            if (!value.startsWith(QLatin1String("error ")))
                continue;
            const QString error = value.mid(6);
            const qsizetype bar = error.indexOf(QLatin1Char('|'));
            sendErrorReply(error.left(bar), bar < 0 ? QString() : error.mid(bar + 1));
        }
    }

    void recordQuestion(const char* method)
    {
        questions_ << method << ' ' << clockMilliseconds(CLOCK_REALTIME) << std::endl;
    }

    void recordCall(const char* method, bool interactive)
    {
        record_ << method << ' ' << (interactive ? "true" : "false") << ' '
                << clockMilliseconds(CLOCK_BOOTTIME) << ' ' << clockMilliseconds(CLOCK_REALTIME)
                << std::endl;
    }

    void recordLock(const char* event, const std::string& lock)
    {
        locks_ << event << '\t' << lock << '\t' << clockMilliseconds(CLOCK_BOOTTIME) << '\t'
               << clockMilliseconds(CLOCK_REALTIME) << std::endl;
    }

    std::ofstream record_;
    std::ofstream questions_;
    std::ofstream locks_;
    QString answersPath_;
    QStringList answeredWrongly_;
};

// The test's handle on the stand-in: it has the manager announce a sleep or a wake.
class SleepAnnouncer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.nocturo.test.FakeLogind")

public:
    explicit SleepAnnouncer(FakeLoginManager& manager) : manager_(manager) {}

public slots:
    void AnnounceSleep(bool start) { emit manager_.PrepareForSleep(start); }

private:
    FakeLoginManager& manager_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_logind DIR RECORDFILE\n");
        return 2;
    }
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address == nullptr || !isUnixSocketInside(address, argv[1])) {
        std::fprintf(stderr,
                     "fake_logind: DBUS_SYSTEM_BUS_ADDRESS (%s) is not a unix socket inside %s; "
                     "refusing to touch that bus\n",
                     address ? address : "unset", argv[1]);
        return 2;
    }

    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<InhibitorEntry>();
    qDBusRegisterMetaType<QList<InhibitorEntry>>();
    qDBusRegisterMetaType<UserEntry>();
    qDBusRegisterMetaType<QList<UserEntry>>();
    qDBusRegisterMetaType<SessionEntry>();
    qDBusRegisterMetaType<QList<SessionEntry>>();
    FakeLoginManager manager(argv[2], QString::fromLocal8Bit(argv[1]) + "/logind-answers");
    if (!manager.recordIsOpen()) {
        std::fprintf(stderr, "fake_logind: cannot open %s\n", argv[2]);
        return 1;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_logind: no bus at %s\n", address);
        return 1;
    }
    SleepAnnouncer announcer(manager);
    const QString answersPath = QString::fromLocal8Bit(argv[1]) + "/logind-answers";
    FakeSessionObjects sessions(answersPath);
    const QStringList release = settingsFor(answersPath, QStringLiteral("Release"));
    QDBusConnection::RegisterOptions managerParts =
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
    if (!release.isEmpty() && release.constLast().toInt() >= 257)
        managerParts |= QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, managerParts) ||
        !bus.registerVirtualObject(kSessionsPath, &sessions, QDBusConnection::SubPath) ||
        !bus.registerObject(QStringLiteral("/org/nocturo/test"), &announcer,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_logind: cannot own org.freedesktop.login1\n");
        return 1;
    }
    return QCoreApplication::exec();
}

#include "fake_logind.moc"
