#include "font_families.h"

#include <QFontDatabase>

QStringList installedFamilies(const QStringList& families)
{
    // The exact names: hasFamily() would also accept a fontconfig alias (Arial for
    // Liberation Sans), which Qt's own matching does not resolve.
    const QStringList installed = QFontDatabase::families();
    QStringList result;
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive))
            result << family;
    }
    return result.isEmpty() ? families : result;
}
