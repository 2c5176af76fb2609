#include "status_notifier_entry.h"

#include <algorithm>

namespace nocturo {

namespace {

// The D-Bus rules for a bus name: at most 255 characters; two or more elements parted
// by "."; each element not empty and of [A-Za-z0-9_-]; in a well-known name no element
// starts with a digit; a unique name starts with ":".
constexpr std::size_t kMaxBusNameLength = 255;

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool isValidBusName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxBusNameLength)
        return false;
    const bool unique = name.front() == ':';
    if (unique)
        name.remove_prefix(1);
    int elements = 0;
    while (true) {
        const std::size_t end = std::min(name.find('.'), name.size());
        const std::string_view element = name.substr(0, end);
        if (element.empty() || !std::all_of(element.begin(), element.end(), isNameCharacter))
            return false;
        if (!unique && element.front() >= '0' && element.front() <= '9')
            return false;
        ++elements;
        if (end == name.size())
            break;
        name.remove_prefix(end + 1);
    }
    return elements >= 2;
}

} // namespace

std::string statusNotifierItemBusName(std::string_view entry)
{
    // A bus name holds neither "/" nor "@": the first of them ends it. The path after
    // them is this program's one item path whatever it says, so it is not checked.
    std::string_view name = entry.substr(0, std::min(entry.find_first_of("/@"), entry.size()));
    if (name.size() < entry.size()) {
        const std::string_view rest = entry.substr(name.size());
        if (rest.front() == '@' && rest.size() > 1 && rest[1] != '/')
            return {};
    }
    return isValidBusName(name) ? std::string(name) : std::string();
}

} // namespace nocturo
