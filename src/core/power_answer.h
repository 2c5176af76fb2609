#pragma once
// What the system answers to a power request: asked at Start whether it would take one
// now (without anyone being asked for a password), and at the firing what became of
// the request itself. The systems only report; the texts the user sees are chosen here.

#include <functional>
#include <string>
#include <utility>

namespace nocturo {

// Why the system would refuse, or did refuse, the request.
enum class PowerRefusal {
    NeedsAdministrator,  // the login manager wants an administrator's password
    NotPermitted,        // the login manager does not allow this user
    BlockedByProgram,    // another program holds a lock that blocks shutting down
    OtherUserLoggedIn,   // another user has a session
    NoShutdownPrivilege, // the account's token lacks the shutdown privilege (Windows)
    SystemMessage,       // the system's own words, in `message`
};

struct PowerAnswer {
    enum class Kind { Accepted, Refused, NoAnswer };

    Kind kind = Kind::Accepted;
    PowerRefusal refusal = PowerRefusal::SystemMessage;
    // BlockedByProgram: the program's name; SystemMessage: empty.
    std::string program;
    // BlockedByProgram: the reason the program gave; SystemMessage: the system's words.
    std::string message;

    static PowerAnswer accepted() { return {}; }
    static PowerAnswer noAnswer()
    {
        return make(Kind::NoAnswer, PowerRefusal::SystemMessage, {}, {});
    }
    static PowerAnswer refused(PowerRefusal refusal)
    {
        return make(Kind::Refused, refusal, {}, {});
    }
    static PowerAnswer refusedWith(std::string message)
    {
        return make(Kind::Refused, PowerRefusal::SystemMessage, {}, std::move(message));
    }
    static PowerAnswer blockedBy(std::string program, std::string reason)
    {
        return make(Kind::Refused, PowerRefusal::BlockedByProgram, std::move(program),
                    std::move(reason));
    }

    friend bool operator==(const PowerAnswer&, const PowerAnswer&) = default;

private:
    static PowerAnswer make(Kind kind, PowerRefusal refusal, std::string program,
                            std::string message)
    {
        PowerAnswer answer;
        answer.kind = kind;
        answer.refusal = refusal;
        answer.program = std::move(program);
        answer.message = std::move(message);
        return answer;
    }
};

// Runs once with the system's answer: later, on the main thread, never inside the call
// that asked.
using PowerAnswered = std::function<void(const PowerAnswer& answer)>;

// What the user is told, with the error box's closing "." (errorDisplayText).
// At Start, when the system foresees a refusal of the request for powerAction.
std::string foreseenRefusalText(int powerAction, const PowerAnswer& answer);
// At the firing, when the system refused the request for powerAction or did not answer.
std::string failedRequestText(int powerAction, const PowerAnswer& answer);

} // namespace nocturo
