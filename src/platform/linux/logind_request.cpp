#include "logind_call.h"
#include "platform.h"

#include <utility>

namespace nocturo::platform {

namespace {

// How long the firing waits for the login manager's answer (D-Bus's own default).
constexpr int kRequestAnswerLimitMs = 25'000;

} // namespace

// systemd-logind does the work: PowerOff(false) or Reboot(false), false meaning "do
// not ask the user interactively". The message leaves at once and nothing waits for
// the answer (a frozen or missing login manager must never hold up the window); the
// answer, or its absence, is reported later.
void requestShutdown(int powerAction, PowerAnswered answered)
{
    logind::call(
        powerAction == 0 ? QStringLiteral("PowerOff") : QStringLiteral("Reboot"), {false},
        kRequestAnswerLimitMs, [answered = std::move(answered)](const QDBusMessage& reply) {
            answered(reply.type() == QDBusMessage::ReplyMessage ? PowerAnswer::accepted()
                                                                : logind::answerOfError(reply));
        });
}

} // namespace nocturo::platform
