#pragma once
// The entries of a StatusNotifierWatcher's item list. Each watcher writes them its own
// way: the bus name of the item's connection, unique (":1.41") or well-known
// ("org.kde.StatusNotifierItem-4242-1"), alone (status-notifier-watcher), followed by
// the object path (xfce4-panel, KDE: ":1.41/StatusNotifierItem"), or followed by "@"
// and the path (GNOME's AppIndicator extension: ":1.41@/StatusNotifierItem").

#include <string>
#include <string_view>

namespace nocturo {

// The bus name an entry names, in whichever of the forms above; empty when the entry
// holds no valid bus name (a bare path, say), so that nothing can be looked up for it.
std::string statusNotifierItemBusName(std::string_view entry);

} // namespace nocturo
