#include "time_text.h"

#include <QTime>

#include <algorithm>
#include <vector>

namespace {

// A format is a row of pieces: a field ("HH", "t"), a quoted literal ("'ч'") or plain
// literal text between them (" ", ", ", " (").
struct Piece {
    enum Kind { Field, Quoted, Plain } kind;
    QString text;
};

std::vector<Piece> splitFormat(const QString& format)
{
    std::vector<Piece> pieces;
    auto appendPlain = [&pieces](QChar c) {
        if (pieces.empty() || pieces.back().kind != Piece::Plain)
            pieces.push_back({Piece::Plain, {}});
        pieces.back().text += c;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // Up to the closing quote; "''" inside is a quote character.
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format.at(end) == u'\'' &&
                    (end + 1 >= format.size() || format.at(end + 1) != u'\''))
                    break;
                end += format.at(end) == u'\'' ? 2 : 1;
            }
            pieces.push_back({Piece::Quoted, format.mid(i, end + 1 - i)});
            i = end + 1;
        } else if (c.isLetter() && c.unicode() < 0x80) {
            qsizetype end = i + 1;
            while (end < format.size() && format.at(end) == c)
                ++end;
            pieces.push_back({Piece::Field, format.mid(i, end - i)});
            i = end;
        } else {
            appendPlain(c);
            ++i;
        }
    }
    return pieces;
}

// The zone ("t".."tttt") and the milliseconds ("z", "zzz").
bool isDropped(const Piece& piece)
{
    return piece.kind == Piece::Field && (piece.text.front() == u't' || piece.text.front() == u'z');
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x202f);
}

bool isSeparator(QChar c)
{
    return isBlank(c) || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'-';
}

QChar closingBracketOf(QChar opening)
{
    return opening == u'(' ? u')' : opening == u'[' ? u']' : QChar();
}

// Drops the bracket pair around a dropped field: "(t)", "[ t ]".
void dropEnclosingBrackets(Piece* before, Piece* after)
{
    if (!before || !after || before->kind != Piece::Plain || after->kind != Piece::Plain)
        return;
    QString& left = before->text;
    QString& right = after->text;
    qsizetype open = left.size();
    while (open > 0 && isBlank(left.at(open - 1)))
        --open;
    qsizetype close = 0;
    while (close < right.size() && isBlank(right.at(close)))
        ++close;
    if (open == 0 || close == right.size())
        return;
    const QChar wanted = closingBracketOf(left.at(open - 1));
    if (wanted.isNull() || right.at(close) != wanted)
        return;
    left.truncate(open - 1);
    right.remove(0, close + 1);
}

// Drops the separator that led to a dropped field from the literal before it. A full
// stop right after a word is the word's own ("'ч'." in Bulgarian) and stays.
void dropLeadingSeparator(Piece& plain, bool followsQuotedWord)
{
    QString& text = plain.text;
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    qsizetype start = text.size();
    while (start > 0 && isSeparator(text.at(start - 1)))
        --start;
    if (start == text.size())
        return;
    const bool followsWord = start > 0 ? text.at(start - 1).isLetter() : followsQuotedWord;
    text.truncate(followsWord && text.at(start) == u'.' ? start + 1 : start);
}

// Drops the separator that followed a dropped field at the start of the format.
void dropTrailingSeparator(Piece& plain)
{
    qsizetype drop = 0;
    while (drop < plain.text.size() && isSeparator(plain.text.at(drop)))
        ++drop;
    plain.text.remove(0, drop);
}

} // namespace

QString timeFormatWithoutZone(const QString& format)
{
    std::vector<Piece> pieces = splitFormat(format);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!isDropped(pieces[i]))
            continue;
        Piece* before = i > 0 ? &pieces[i - 1] : nullptr;
        Piece* after = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
        dropEnclosingBrackets(before, after);
        pieces[i] = {Piece::Plain, {}};
        const auto end = pieces.begin() + static_cast<std::ptrdiff_t>(i);
        const bool textBefore = std::any_of(pieces.begin(), end, [](const Piece& piece) {
            return !piece.text.trimmed().isEmpty();
        });
        if (before && textBefore) {
            // The literal after the field still separates what comes before and after it.
            if (before->kind == Piece::Plain)
                dropLeadingSeparator(*before, i > 1 && pieces[i - 2].kind == Piece::Quoted);
        } else {
            if (before)
                before->text.clear();
            if (after && after->kind == Piece::Plain)
                dropTrailingSeparator(*after);
        }
    }
    QString kept;
    for (const Piece& piece : pieces)
        kept += piece.text;
    return kept.trimmed();
}

QString longTimeFormatWithoutZone(const QLocale& locale)
{
    return timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString timeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, longTimeFormatWithoutZone(locale));
}
