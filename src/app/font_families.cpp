#include "font_families.h"

#include <QFontDatabase>

QStringList installedFamilies(const QStringList& families)
{
    // One list for all the names: hasFamily() would run each name through
    // fontconfig's alias rules first.
    const QStringList installed = QFontDatabase::families();
    QStringList result;
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive))
            result << family;
    }
    return result.isEmpty() ? families : result;
}

void readInstalledFamilies()
{
    static_cast<void>(QFontDatabase::families());
}
