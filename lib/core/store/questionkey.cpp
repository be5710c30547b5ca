#include "store/questionkey.h"

#include "sqlite/connection.h"
#include "textrules.h"

#include <cstring>

namespace tk {

void appendTextKey(QByteArray &key, QByteArrayView utf8)
{
    const quint32 n = quint32(utf8.size());
    key.append(reinterpret_cast<const char *>(&n), sizeof n);
    key.append(utf8);
}

void appendTextKey(QByteArray &key, const Query &query, int column)
{
    // The length goes before the bytes: written once they are in.
    const qsizetype at = key.size();
    quint32 n = 0;
    key.append(reinterpret_cast<const char *>(&n), sizeof n);
    query.appendUtf8(column, key);
    n = quint32(key.size() - at - qsizetype(sizeof n));
    std::memcpy(key.data() + at, &n, sizeof n);
}

QStringList textsOfKey(QByteArrayView key)
{
    QStringList texts;
    qsizetype at = 0;
    quint32 n = 0;
    while (at + qsizetype(sizeof n) <= key.size()) {
        std::memcpy(&n, key.data() + at, sizeof n);
        at += qsizetype(sizeof n);
        if (qsizetype(n) > key.size() - at)
            break;
        texts << textFromUtf8(key.sliced(at, qsizetype(n)));
        at += qsizetype(n);
    }
    return texts;
}

} // namespace tk
