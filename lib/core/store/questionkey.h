#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// A question's texts as one key, for telling whether a question changed
// since it was seen: each text's UTF-8 bytes after their length in bytes
// (four bytes, the machine's order). The key is built from the bytes the
// store holds, without decoding a text, so a walk over a large subject
// stays cheap. Keys are made and compared within one run; none is stored.
namespace tk {

class Query;

// Appends one text's part of a key.
void appendTextKey(QByteArray &key, QByteArrayView utf8);
// The same from a query's current row: the column's text as the engine
// holds it.
void appendTextKey(QByteArray &key, const Query &query, int column);

// The texts of a key, in order, each decoded as the bank decodes a text
// (tk::textFromUtf8); a key cut short ends the list there. For the walks
// that want a question's values after all (an export).
QStringList textsOfKey(QByteArrayView key);

} // namespace tk
