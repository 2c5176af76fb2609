/*
 * Writes raw bytes to the fixture's settings file, aborting through qFatal if it cannot be opened,
 * and reads them back, with an unreadable file giving an empty array.
 */
#include "form_fixture.h"

#include <QFile>

void FormFixture::writeSettings(const QByteArray& content) const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(settingsPath()));
    file.write(content);
}

QByteArray FormFixture::readSettings() const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
