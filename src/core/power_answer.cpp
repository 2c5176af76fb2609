/*
 * Words a PowerAnswer as the Italian sentence the user reads, either as a warning before the
 * request or as a report after it failed. Both functions take the reason from one helper and pass
 * the finished sentence to errorDisplayText.
 */
#include "power_answer.h"

#include "errors.h"

namespace nocturo {

namespace {

// The reason in the user's words; the system's own where it gave some.
std::string reasonText(const PowerAnswer& answer)
{
    // Tested before the refusal: noAnswer() also carries SystemMessage with an empty message, so
    // the switch would give an empty reason.
    if (answer.kind == PowerAnswer::Kind::NoAnswer)
        return "il gestore degli accessi (systemd-logind) non risponde";
    switch (answer.refusal) {
    case PowerRefusal::NeedsAdministrator:
        return "serve la password di un amministratore";
    case PowerRefusal::NotPermitted:
        return "non è consentito a questo utente";
    case PowerRefusal::BlockedByProgram:
        // Program "backup" with message "running" gives "backup: running"; without a message the
        // name stands alone, with no colon.
        return answer.message.empty() ? answer.program : answer.program + ": " + answer.message;
    case PowerRefusal::OtherUserLoggedIn:
        return "un altro utente è collegato";
    case PowerRefusal::NoShutdownPrivilege:
        return "questo account non ha il privilegio di spegnere il PC";
    case PowerRefusal::SystemMessage:
        break;
    }
    return answer.message;
}

} // namespace

std::string foreseenRefusalText(int powerAction, const PowerAnswer& answer)
{
    // Any value other than 0 is worded as a restart.
    const char* what = powerAction == 0 ? "lo spegnimento del PC" : "il riavvio del PC";
    return errorDisplayText("Attenzione: il sistema potrebbe rifiutare " + std::string(what) +
                            " (" + reasonText(answer) + ").");
}

std::string failedRequestText(int powerAction, const PowerAnswer& answer)
{
    const char* what = powerAction == 0 ? "Lo spegnimento del PC" : "Il riavvio del PC";
    return errorDisplayText(std::string(what) + " non è riuscito: " + reasonText(answer));
}

} // namespace nocturo
