#pragma once

// What a reader made of a file, as short texts a test compares at a glance.

#include "files/readquestions.h"

#include <QString>
#include <QStringList>

namespace tktest {

// "identifier|text|answer|A|B|C|D", line breaks shown as "⏎".
inline QString questionText(const tk::files::ReadQuestion &q)
{
    QStringList values{q.identifier, q.text, q.answer};
    for (const QString &o : q.options)
        values.append(o);
    return values.join(QLatin1Char('|')).replace(QStringLiteral("\r\n"), QStringLiteral("⏎"));
}

// "line what: why".
inline QString leftOutText(const tk::files::LeftOut &l)
{
    return QStringLiteral("%1 %2: %3").arg(l.place.line).arg(l.what, l.why);
}

inline QStringList questionTexts(const tk::files::ReadOutcome &o)
{
    QStringList out;
    for (const tk::files::ReadQuestion &q : o.questions)
        out.append(questionText(q));
    return out;
}

inline QStringList leftOutTexts(const tk::files::ReadOutcome &o)
{
    QStringList out;
    for (const tk::files::LeftOut &l : o.leftOut)
        out.append(leftOutText(l));
    return out;
}

} // namespace tktest
