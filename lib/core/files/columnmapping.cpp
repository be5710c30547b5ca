/*
 * Decides which column of a sheet holds which piece of a question, and turns rows into questions
 * by that decision. detectMapping tries the first rows as a header, judging cells through
 * roleOfName, and falls back to a fixed column order. The resulting ColumnMapping can be changed
 * with setRole and saved and restored as text. mapRow then applies it to one row at a time, giving
 * a question with notes, a reason for leaving the row out, or neither for rows down to the header.
 */
#include "files/columnmapping.h"

#include "files/texts.h"
#include "questionkind.h"

#include <QHash>
#include <QSet>

#include <array>

namespace tk::files {

namespace {

struct RoleName
{
    ColumnRole role;
    const char *token; // in the remembered text
};

// Used in both directions, by toString and fromString. Changing a token makes texts saved with the
// old one unreadable, and the comparison minds case.
const std::array<RoleName, 9> roleTokens{ {
        { ColumnRole::NotUsed, "-" },
        { ColumnRole::Identifier, "id" },
        { ColumnRole::Text, "text" },
        { ColumnRole::A, "A" },
        { ColumnRole::B, "B" },
        { ColumnRole::C, "C" },
        { ColumnRole::D, "D" },
        { ColumnRole::Answer, "answer" },
        { ColumnRole::ExtraOption, "extra" },
} };

// The name as it is compared: full-width forms made plain, lower case,
// without blanks or punctuation.
QString folded(QStringView name)
{
    // "Correct Answer:" becomes "correctanswer", and a full-width "Ａ" becomes "a". The keys of
    // namedRoles have the same form, so a lookup must fold its name first.
    const QString plain = name.toString().normalized(QString::NormalizationForm_KC).toLower();
    QString out;
    out.reserve(plain.size());
    for (QChar c : plain)
        if (!c.isSpace() && !c.isPunct() && !c.isSymbol())
            out += c;
    return out;
}

const QHash<QString, ColumnRole> &namedRoles()
{
    // Built once, on the first call, and shared from then on.
    static const QHash<QString, ColumnRole> names = [] {
        QHash<QString, ColumnRole> n;
        for (const char *s : { "标识", "编号", "题号", "序号", "id", "no", "number", "题目编号", "试题编号" })
            n.insert(folded(QString::fromUtf8(s)), ColumnRole::Identifier);
        for (const char *s : { "题目", "题干", "问题", "试题", "题目内容", "试题内容", "question",
                               "questiontext", "stem" })
            n.insert(folded(QString::fromUtf8(s)), ColumnRole::Text);
        for (const char *s : { "答案", "正确答案", "标准答案", "参考答案", "正确选项", "answer",
                               "correctanswer", "correct", "key" })
            n.insert(folded(QString::fromUtf8(s)), ColumnRole::Answer);
        const ColumnRole letters[] = { ColumnRole::A, ColumnRole::B, ColumnRole::C, ColumnRole::D };
        for (char letter = 'a'; letter <= 'j'; ++letter) {
            // Letters a to d are the four options; e to j are recognised too, so that mapRow can
            // report a fifth option instead of overlooking it.
            const ColumnRole role = letter <= 'd' ? letters[letter - 'a'] : ColumnRole::ExtraOption;
            const QString l = QString(QChar(letter));
            for (const QString &form : { l, QStringLiteral("选项") + l, l + QStringLiteral("选项"),
                                         QStringLiteral("option") + l, QStringLiteral("答案") + l,
                                         QStringLiteral("选择") + l })
                n.insert(form, role);
        }
        return n;
    }();
    return names;
}

int optionIndex(ColumnRole role)
{
    switch (role) {
    case ColumnRole::A: return 0;
    case ColumnRole::B: return 1;
    case ColumnRole::C: return 2;
    case ColumnRole::D: return 3;
    // -1 is no valid index; mapRow uses the result directly and so passes the four option roles
    // alone.
    default: return -1;
    }
}

} // namespace

ColumnRole ColumnMapping::role(int column) const
{
    // Columns past the end of the list count as not used, which is what lets setRole cut them off.
    return column >= 0 && column < roles.size() ? roles.at(column) : ColumnRole::NotUsed;
}

int ColumnMapping::columnOf(ColumnRole r) const
{
    // Gives the first column with the role, or -1 if there is none. mapRow relies on "first" to
    // choose between columns that share a role.
    return int(roles.indexOf(r));
}

void ColumnMapping::setRole(int column, ColumnRole r)
{
    if (column < 0 || column >= maxSheetColumns)
        return;
    while (roles.size() <= column)
        roles.append(ColumnRole::NotUsed);
    roles[column] = r;
    // Trailing unused columns are cut, so that mappings with the same meaning have the same list
    // and the same text.
    while (!roles.isEmpty() && roles.last() == ColumnRole::NotUsed)
        roles.removeLast();
}

QString ColumnMapping::toString() const
{
    // Gives, for example, "header=1;columns=id,text,-,answer"; the "-" holds the place of an
    // unused column.
    QStringList tokens;
    for (ColumnRole r : roles)
        for (const RoleName &n : roleTokens)
            if (n.role == r)
                tokens << QLatin1String(n.token);
    return QStringLiteral("header=%1;columns=%2").arg(headerRow).arg(tokens.join(u','));
}

std::optional<ColumnMapping> ColumnMapping::fromString(QStringView text)
{
    // All or nothing: a wrong part, a number out of range or an unknown token refuses the whole
    // text, so no half-read mapping gets out.
    const QList<QStringView> parts = text.split(u';');
    if (parts.size() != 2 || !parts[0].startsWith(u"header=") || !parts[1].startsWith(u"columns="))
        return std::nullopt;
    ColumnMapping m;
    bool ok = false;
    m.headerRow = parts[0].sliced(7).toInt(&ok);
    if (!ok || m.headerRow < 0 || m.headerRow > maxSheetRows)
        return std::nullopt;
    const QStringView columns = parts[1].sliced(8);
    // Splitting an empty text gives one empty token, which matches no role; without this test the
    // text of a mapping without columns would be refused.
    if (!columns.isEmpty()) {
        const QList<QStringView> tokens = columns.split(u',');
        if (tokens.size() > maxSheetColumns)
            return std::nullopt;
        for (QStringView token : tokens) {
            const auto found = std::find_if(roleTokens.begin(), roleTokens.end(), [&](const RoleName &n) {
                return token == QLatin1String(n.token);
            });
            if (found == roleTokens.end())
                return std::nullopt;
            m.roles.append(found->role);
        }
    }
    while (!m.roles.isEmpty() && m.roles.last() == ColumnRole::NotUsed)
        m.roles.removeLast();
    return m;
}

ColumnRole roleOfName(QStringView name)
{
    // A text this long is taken for content rather than a column name, and is not folded at all.
    if (name.size() > 40)
        return ColumnRole::NotUsed;
    return namedRoles().value(folded(name), ColumnRole::NotUsed);
}

ColumnMapping exchangeOrder()
{
    ColumnMapping m;
    m.roles = { ColumnRole::Identifier, ColumnRole::Text, ColumnRole::Answer, ColumnRole::A,
                ColumnRole::B,          ColumnRole::C,    ColumnRole::D };
    return m;
}

std::optional<ColumnMapping> headerOf(const SheetRow &row)
{
    ColumnMapping m;
    m.headerRow = row.number;
    QSet<ColumnRole> named;
    for (const SheetCell &cell : row.cells) {
        const ColumnRole r = roleOfName(cell.text);
        // The first column that names a role keeps it and later ones stay unused, except for extra
        // options, of which there may be several.
        if (r == ColumnRole::NotUsed || (named.contains(r) && r != ColumnRole::ExtraOption))
            continue;
        named.insert(r);
        m.setRole(cell.column, r);
    }
    // Extra options do not help to prove a header. Two different roles suffice if one is the
    // question text, else three are needed: "题目, 答案" passes, "题号, 答案" does not. A question row
    // whose answer cell is just "A" names one role and is not mistaken for a header.
    named.remove(ColumnRole::ExtraOption);
    if ((named.size() >= 2 && named.contains(ColumnRole::Text)) || named.size() >= 3)
        return m;
    return std::nullopt;
}

ColumnMapping detectMapping(const QList<SheetRow> &firstRows)
{
    // The first row that passes wins, and rows from headerSearchRows on are not tried.
    for (qsizetype i = 0; i < firstRows.size() && i < headerSearchRows; ++i)
        if (std::optional<ColumnMapping> m = headerOf(firstRows.at(i)))
            return *m;
    return exchangeOrder();
}

MappedRow mapRow(const SheetRow &row, const ColumnMapping &mapping, const QString &part)
{
    MappedRow out;
    // The header and the rows above it yield neither a question nor a reason, so they are not
    // reported as left out.
    if (row.number <= mapping.headerRow)
        return out;
    const SourcePlace place{ part, row.number, QString() };

    // The first column of each role, and what the row holds there.
    const SheetCell *cells[9] = {};
    QStringList extra;
    bool filled = false;
    for (const SheetCell &cell : row.cells) {
        const ColumnRole r = mapping.role(cell.column);
        if (r == ColumnRole::NotUsed || cell.text.isEmpty())
            continue;
        filled = true;
        if (r == ColumnRole::ExtraOption) {
            extra << columnLetters(cell.column);
            continue;
        }
        // When two columns share a role, the later one is ignored even if the first is empty in
        // this row. It has still set filled, so such a row is reported as lacking its text, not as
        // filling no column.
        if (mapping.columnOf(r) == cell.column)
            cells[int(r)] = &cell;
    }
    const auto text = [&](ColumnRole r) {
        return cells[int(r)] ? cells[int(r)]->text : QString();
    };
    // The order of the three tests picks the one reason given: nothing filled, then no question
    // text, then too many options.
    if (!filled) {
        out.leftOut = LeftOut{ place, QString(), texts::rowFillsNoColumn() };
        return out;
    }
    if (text(ColumnRole::Text).isEmpty()) {
        out.leftOut = LeftOut{ place, QString(), texts::rowWithoutText() };
        return out;
    }
    // The row is left out whole, since dropping the extra options could drop the right answer.
    if (!extra.isEmpty()) {
        out.leftOut = LeftOut{ place, QString(), texts::moreThanFourOptions(extra.join(u'、')) };
        return out;
    }

    ReadQuestion q;
    q.place = place;
    q.identifier = text(ColumnRole::Identifier);
    q.text = text(ColumnRole::Text);
    q.answer = text(ColumnRole::Answer);
    const ColumnRole letters[] = { ColumnRole::A, ColumnRole::B, ColumnRole::C, ColumnRole::D };
    for (ColumnRole r : letters)
        q.options[optionIndex(r)] = text(r);
    // Read as every window reads it: a 多选 answer such as AC is an answer,
    // and C and D of a question of two options are not missing.
    const AnswerKey key = answerKey(q.answer, q.options[0], q.options[1], q.options[2], q.options[3]);
    // From here on, findings become notes and the question is still returned.
    if (!key.emptyOptions.isEmpty()) {
        QStringList empty;
        for (const QChar letter : key.emptyOptions)
            empty << QString(letter);
        q.notes << texts::emptyOptions(empty.join(u'、'));
    }
    if (!key.hasAnswer())
        q.notes << texts::answerNotAtoD(q.answer);
    // Notes on the cells taken, in column order, as the teacher reads the row.
    for (const SheetCell &cell : row.cells) {
        // Compares addresses, not texts: cells that are empty, unused or second for their role
        // were not stored above and so add no note.
        if (cells[int(mapping.role(cell.column))] != &cell)
            continue;
        if (cell.shownAsDateTime)
            q.notes << texts::cellNote(columnLetters(cell.column), texts::shownAsDateTime(cell.text));
        if (!cell.note.isEmpty())
            q.notes << texts::cellNote(columnLetters(cell.column), cell.note);
    }
    out.question = std::move(q);
    return out;
}

} // namespace tk::files
