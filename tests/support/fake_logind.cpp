// A stand-in for systemd-logind on a private "system" bus, for tests only. It owns
// org.freedesktop.login1, answers PowerOff(bool) and Reboot(bool) as the real manager
// does (a call with a wrong signature is rejected), and appends one line per call to a
// record file: "<Method> <true|false> <CLOCK_BOOTTIME ms> <CLOCK_REALTIME ms>".
//
// Usage: fake_logind DIR RECORDFILE
// It refuses to start unless DBUS_SYSTEM_BUS_ADDRESS is a unix socket inside DIR, so
// that it can never stand in the way of a real login manager.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit FakeLoginManager(const std::string& recordPath) : record_(recordPath, std::ios::app) {}

    [[nodiscard]] bool recordIsOpen() const { return record_.is_open(); }

public slots:
    void PowerOff(bool interactive) { recordCall("PowerOff", interactive); }
    void Reboot(bool interactive) { recordCall("Reboot", interactive); }

private:
    void recordCall(const char* method, bool interactive)
    {
        record_ << method << ' ' << (interactive ? "true" : "false") << ' '
                << clockMilliseconds(CLOCK_BOOTTIME) << ' ' << clockMilliseconds(CLOCK_REALTIME)
                << std::endl;
    }

    std::ofstream record_;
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
    FakeLoginManager manager(argv[2]);
    if (!manager.recordIsOpen()) {
        std::fprintf(stderr, "fake_logind: cannot open %s\n", argv[2]);
        return 1;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "fake_logind: no bus at %s\n", address);
        return 1;
    }
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_logind: cannot own org.freedesktop.login1\n");
        return 1;
    }
    return QCoreApplication::exec();
}

#include "fake_logind.moc"
