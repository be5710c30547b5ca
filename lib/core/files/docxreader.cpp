#include "files/docxreader.h"

#include "errors.h"
#include "files/exchange.h"
#include "files/packagerels.h"
#include "files/texts.h"
#include "files/xmlpart.h"

#include <QFileInfo>
#include <QHash>

#include <array>
#include <optional>

namespace tk::files {

namespace {

// Word's levels of a list: 0 to 8.
constexpr int levelCount = 9;
// The most lists and list definitions read from a numbering part; a
// document has a few dozen.
constexpr int maxLists = 10000;
// The most styles read; a document has a few hundred.
constexpr int maxStyles = 10000;

int toInt(QByteArrayView value, int otherwise = 0)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : otherwise;
}

bool isWord(const XmlPart &xml)
{
    // Transitional and Strict documents name the namespace differently.
    return xml.namespaceUri().endsWith("wordprocessingml/2006/main")
            || xml.namespaceUri().endsWith("/wordprocessingml");
}

// ------------------------------------------------------------- numbering

QString romanNumber(int value, bool upper)
{
    if (value <= 0 || value >= 4000)
        return QString::number(value);
    static const std::pair<int, const char *> table[] = {
        { 1000, "M" }, { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" },
        { 40, "XL" },  { 10, "X" },   { 9, "IX" },  { 5, "V" },    { 4, "IV" },  { 1, "I" },
    };
    QString out;
    for (const auto &[n, letters] : table)
        for (; value >= n; value -= n)
            out += QLatin1String(letters);
    return upper ? out : out.toLower();
}

// A, B … Z, AA, BB … as Word counts letters.
QString letterNumber(int value, bool upper)
{
    if (value <= 0)
        return QString::number(value);
    const QChar letter(char16_t((upper ? u'A' : u'a') + (value - 1) % 26));
    return QString((value - 1) / 26 + 1, letter);
}

// 一 二 … 十 十一 … 二十 … 一百零五, or in the capital figures of money
// (壹 贰 … 拾).
QString chineseNumber(int value, bool capital)
{
    static const char16_t plain[] = u"〇一二三四五六七八九";
    static const char16_t money[] = u"零壹贰叁肆伍陆柒捌玖";
    const char16_t *digits = capital ? money : plain;
    const QChar ten(capital ? u'拾' : u'十');
    const QChar hundred(capital ? u'佰' : u'百');
    if (value <= 0 || value > 999)
        return QString::number(value);
    QString out;
    const int h = value / 100, t = value / 10 % 10, u = value % 10;
    if (h > 0) {
        out += QChar(digits[h]);
        out += hundred;
    }
    if (t > 0) {
        if (!(h == 0 && t == 1 && !capital))
            out += QChar(digits[t]);
        out += ten;
    } else if (h > 0 && u > 0) {
        out += QChar(u'零'); // 一百零五
    }
    if (u > 0)
        out += QChar(digits[u]);
    return out;
}

QString digitsNumber(int value, const char16_t *digits)
{
    QString out;
    for (const QChar c : QString::number(value))
        out += c.isDigit() ? QChar(digits[c.unicode() - u'0']) : c;
    return out;
}

// Numbers in a circle, with a full stop, in brackets: ① ⒈ ⑴ (1 to 20).
QString enclosedNumber(int value, char16_t first)
{
    if (value < 1 || value > 20)
        return QString::number(value);
    return QString(QChar(char16_t(first + value - 1)));
}

// What kind of label a list's level makes.
PaperLabel::Kind labelKind(const QString &format)
{
    if (format == QLatin1String("bullet") || format == QLatin1String("none"))
        return PaperLabel::Kind::None;
    if (format == QLatin1String("upperLetter") || format == QLatin1String("lowerLetter"))
        return PaperLabel::Kind::Letter;
    if (format.startsWith(QLatin1String("chinese")) || format.startsWith(QLatin1String("ideograph"))
        || format.startsWith(QLatin1String("japanese")) || format.startsWith(QLatin1String("taiwanese"))
        || format.startsWith(QLatin1String("korean")) || format == QLatin1String("upperRoman")
        || format == QLatin1String("lowerRoman"))
        return PaperLabel::Kind::Heading;
    return PaperLabel::Kind::Number;
}

struct Level
{
    int start = 1;
    QString format = QStringLiteral("decimal");
    QString text = QStringLiteral("%1.");
    bool legal = false; // w:isLgl: the numbers of the levels above shown as decimal
};

struct ListDefinition
{
    std::array<Level, levelCount> levels;
    // A list style's definition names itself (styleLink); a list of that
    // style names it in turn (numStyleLink) and has its levels.
    QString styleLink;
    QString numStyleLink;
};

struct List
{
    int definition = -1;
    std::array<std::optional<int>, levelCount> startOverride;
    bool used = false;
};

// word/numbering.xml, and the counters of the lists as the document is
// read from its start.
class Numbering
{
public:
    void read(ZipReader &zip, const QString &part)
    {
        XmlPart xml(zip, part);
        if (!xml.isOpen())
            return;
        while (xml.next()) {
            if (!xml.isStartElement() || !isWord(xml))
                continue;
            if (xml.name() == "abstractNum" && m_definitions.size() < maxLists)
                readDefinition(xml, toInt(xml.attribute("abstractNumId"), -1));
            else if (xml.name() == "num" && m_lists.size() < maxLists)
                readList(xml, toInt(xml.attribute("numId"), -1));
        }
        // A damaged numbering part numbers what it could read; the
        // document's own failure is what the teacher is told.
    }

    // The label of the next paragraph of the list at the level.
    PaperLabel next(int numId, int level)
    {
        if (numId <= 0 || level < 0 || level >= levelCount)
            return {};
        const auto list = m_lists.find(numId);
        if (list == m_lists.end())
            return {};
        auto definition = m_definitions.constFind(list->definition);
        if (definition == m_definitions.cend())
            return {};
        int definitionId = list->definition;
        if (!definition->numStyleLink.isEmpty()) {
            const auto linked = m_styleLinks.constFind(definition->numStyleLink);
            if (linked != m_styleLinks.cend() && m_definitions.contains(*linked)) {
                definitionId = *linked;
                definition = m_definitions.constFind(definitionId);
            }
        }
        Counters &c = m_counters[definitionId];
        if (!list->used) {
            // A list that restarts numbering (Word's "restart at 1") does
            // so where it is first used.
            list->used = true;
            for (int l = 0; l < levelCount; ++l)
                if (list->startOverride[l]) {
                    c.value[l] = *list->startOverride[l];
                    c.set[l] = false;
                    c.overridden[l] = true;
                }
        }
        const Level &own = definition->levels[level];
        if (!c.set[level]) {
            if (!c.overridden[level])
                c.value[level] = own.start;
            c.set[level] = true;
            c.overridden[level] = false;
        } else {
            ++c.value[level];
        }
        for (int l = level + 1; l < levelCount; ++l) {
            c.set[l] = false;
            c.overridden[l] = false;
        }
        PaperLabel label;
        label.kind = labelKind(own.format);
        if (label.kind == PaperLabel::Kind::None)
            return {};
        label.value = c.value[level];
        // "%1." with each level's number in its format.
        const QString &text = own.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
                const int l = text[i + 1].unicode() - u'1';
                const Level &shown = definition->levels[l];
                const int value = l == level ? c.value[l] : (c.set[l] ? c.value[l] : shown.start);
                const bool legal = own.legal && l < level;
                label.text += docxNumberText(value, legal ? QStringLiteral("decimal") : shown.format);
                ++i;
            } else {
                label.text += ch;
            }
        }
        return label;
    }

private:
    struct Counters
    {
        std::array<int, levelCount> value{};
        std::array<bool, levelCount> set{};
        std::array<bool, levelCount> overridden{};
    };

    void readDefinition(XmlPart &xml, int id)
    {
        ListDefinition d;
        int level = -1;
        int depth = 1;
        while (depth > 0 && xml.next()) {
            if (xml.isEndElement()) {
                --depth;
                continue;
            }
            if (!xml.isStartElement())
                continue;
            ++depth;
            if (!isWord(xml))
                continue;
            const QByteArrayView name = xml.name();
            const QByteArrayView value = xml.attribute("val");
            if (name == "lvl") {
                level = toInt(xml.attribute("ilvl"), -1);
            } else if (name == "styleLink") {
                d.styleLink = QString::fromUtf8(value);
            } else if (name == "numStyleLink") {
                d.numStyleLink = QString::fromUtf8(value);
            } else if (level >= 0 && level < levelCount) {
                Level &l = d.levels[level];
                if (name == "start")
                    l.start = toInt(value, 1);
                else if (name == "numFmt")
                    l.format = QString::fromUtf8(value);
                else if (name == "lvlText")
                    l.text = QString::fromUtf8(value);
                else if (name == "isLgl")
                    l.legal = value.isNull() || (value != "0" && value != "false");
            }
        }
        if (id < 0)
            return;
        if (!d.styleLink.isEmpty())
            m_styleLinks.insert(d.styleLink, id);
        m_definitions.insert(id, d);
    }

    void readList(XmlPart &xml, int id)
    {
        List list;
        int level = -1;
        int depth = 1;
        while (depth > 0 && xml.next()) {
            if (xml.isEndElement()) {
                --depth;
                continue;
            }
            if (!xml.isStartElement())
                continue;
            ++depth;
            if (!isWord(xml))
                continue;
            const QByteArrayView name = xml.name();
            if (name == "abstractNumId")
                list.definition = toInt(xml.attribute("val"), -1);
            else if (name == "lvlOverride")
                level = toInt(xml.attribute("ilvl"), -1);
            else if (name == "startOverride" && level >= 0 && level < levelCount)
                list.startOverride[level] = toInt(xml.attribute("val"), 1);
        }
        if (id > 0)
            m_lists.insert(id, list);
    }

    QHash<int, ListDefinition> m_definitions;
    QHash<QString, int> m_styleLinks;
    QHash<int, List> m_lists;
    QHash<int, Counters> m_counters; // by definition: lists of one definition count on together
};

// A paragraph style's list (w:numPr in word/styles.xml), through the styles
// it is based on.
class Styles
{
public:
    void read(ZipReader &zip, const QString &part)
    {
        XmlPart xml(zip, part);
        if (!xml.isOpen())
            return;
        while (xml.next()) {
            if (!xml.isStartElement() || !isWord(xml) || xml.name() != "style")
                continue;
            if (xml.attribute("type") != "paragraph" || m_styles.size() >= maxStyles) {
                xml.skipElement();
                continue;
            }
            const QString id = QString::fromUtf8(xml.attribute("styleId"));
            Style s;
            int depth = 1;
            while (depth > 0 && xml.next()) {
                if (xml.isEndElement()) {
                    --depth;
                    continue;
                }
                if (!xml.isStartElement())
                    continue;
                ++depth;
                if (!isWord(xml))
                    continue;
                if (xml.name() == "basedOn")
                    s.basedOn = QString::fromUtf8(xml.attribute("val"));
                else if (xml.name() == "numId")
                    s.numId = toInt(xml.attribute("val"), -1);
                else if (xml.name() == "ilvl")
                    s.level = toInt(xml.attribute("val"), -1);
            }
            m_styles.insert(id, s);
        }
    }

    // The style's list and level (-1 where it says none), from it or the
    // styles it is based on.
    std::pair<int, int> list(const QString &styleId) const
    {
        int numId = -1, level = -1;
        QString id = styleId;
        for (int hops = 0; hops < 16 && !id.isEmpty(); ++hops) {
            const auto it = m_styles.constFind(id);
            if (it == m_styles.cend())
                break;
            if (numId < 0)
                numId = it->numId;
            if (level < 0)
                level = it->level;
            id = it->basedOn;
        }
        return { numId, level };
    }

private:
    struct Style
    {
        QString basedOn;
        int numId = -1;
        int level = -1;
    };
    QHash<QString, Style> m_styles;
};

// ------------------------------------------------------------------ body

// A symbol of a symbol font (w:sym) as the character it shows: the marks
// of true and false, signs of mathematics. Others are not known here.
QChar symbolCharacter(QByteArrayView font, int code)
{
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    const bool wingdings = font.startsWith("Wingdings");
    if (font == "Symbol") {
        switch (code) {
        case 0xD6: return QChar(u'√');
        case 0xB4: return QChar(u'×');
        case 0xB1: return QChar(u'±');
        case 0xB3: return QChar(u'≥');
        case 0xA3: return QChar(u'≤');
        case 0xB9: return QChar(u'≠');
        case 0xBB: return QChar(u'≈');
        case 0xA5: return QChar(u'∞');
        case 0xD0: return QChar(u'∠');
        case 0xAE: return QChar(u'→');
        case 0xB0: return QChar(u'°');
        default: break;
        }
    } else if (wingdings && font.endsWith("2")) {
        if (code == 0x50)
            return QChar(u'✓');
        if (code == 0x4F)
            return QChar(u'✗');
    } else if (wingdings) {
        if (code == 0xFC)
            return QChar(u'✓');
        if (code == 0xFB)
            return QChar(u'✗');
    }
    return QChar(0xFFFD);
}

// One line of a paragraph, as it is being read.
struct Line
{
    QString text;
    PaperLabel label;
    int images = 0;
    int formulas = 0;
};

// A paragraph being read: its lines (one more at each line break), and the
// lines of the text boxes that stand in it, which follow it.
struct Paragraph
{
    QList<Line> lines{ Line() };
    QList<Line> boxes;
    int numId = -1;
    int level = -1;
    QString style;
};

// A table's cell: the lines of its paragraphs.
struct Cell
{
    QList<Line> lines;
};

struct Table
{
    QList<Cell> row;
};

class BodyReader
{
public:
    BodyReader(ZipReader &zip, const QString &part, Numbering &numbering, const Styles &styles)
        : m_xml(zip, part), m_numbering(numbering), m_styles(styles)
    {
    }

    bool isOpen() const { return m_xml.isOpen(); }

    // False when the part is no Word document's body (its root is not
    // w:document).
    bool read()
    {
        bool root = true;
        while (!m_full && m_xml.next()) {
            if (m_xml.isStartElement()) {
                if (root && !(isWord(m_xml) && m_xml.name() == "document"))
                    return false;
                root = false;
                start();
            } else if (m_xml.isEndElement()) {
                end();
            }
        }
        return true;
    }

    PaperLines &lines() { return m_lines; }
    bool full() const { return m_full; }
    const XmlPart &xml() const { return m_xml; }

private:
    void start()
    {
        const QByteArrayView name = m_xml.name();
        if (name == "oMath") {
            // An equation: its letters are no text of the paragraph.
            if (Line *l = current())
                ++l->formulas;
            m_xml.skipElement();
            return;
        }
        if (name == "Fallback") {
            // mc:AlternateContent: the choice is read, its fallback (the same
            // drawing once more, in VML) is not.
            m_xml.skipElement();
            return;
        }
        if (name == "blip" || name == "imagedata" || name == "chart") {
            if (m_object >= 0 && !m_objectIsOle)
                m_objectHasPicture = true;
            return;
        }
        if (name == "OLEObject") {
            if (m_object >= 0)
                m_objectIsFormula = m_xml.attribute("ProgID").contains("Equation");
            return;
        }
        if (!isWord(m_xml))
            return;
        if (name == "p") {
            m_paragraphs.append(Paragraph());
        } else if (name == "pPr") {
            readParagraphProperties();
        } else if (name == "t") {
            if (Line *l = current())
                l->text += m_xml.elementText();
            else
                m_xml.skipElement();
        } else if (name == "tab") {
            if (Line *l = current())
                l->text += QLatin1Char('\t');
        } else if (name == "br" || name == "cr") {
            if (!m_paragraphs.isEmpty())
                m_paragraphs.last().lines.append(Line());
        } else if (name == "noBreakHyphen") {
            if (Line *l = current())
                l->text += QChar(0x2011);
        } else if (name == "sym") {
            if (Line *l = current()) {
                bool ok = false;
                const int code = QString::fromUtf8(m_xml.attribute("char")).toInt(&ok, 16);
                l->text += ok ? symbolCharacter(m_xml.attribute("font"), code) : QChar(0xFFFD);
            }
        } else if (name == "rPr" || name == "sdtPr" || name == "moveFrom" || name == "rt" || name == "del"
                   || name == "instrText" || name == "delText" || name == "sectPr" || name == "footnoteReference") {
            m_xml.skipElement();
        } else if (name == "drawing" || name == "pict" || name == "object") {
            if (m_object < 0) {
                m_object = m_depthOfObjects;
                m_objectHasPicture = false;
                m_objectIsFormula = false;
                m_objectIsOle = name == "object";
            }
            ++m_depthOfObjects;
        } else if (name == "txbxContent") {
            // A text box: its paragraphs follow the paragraph it stands in.
            m_boxAnchors.append(int(m_paragraphs.size()));
        } else if (name == "tbl") {
            m_tables.append(Table());
        } else if (name == "tr") {
            if (!m_tables.isEmpty())
                m_tables.last().row.clear();
        } else if (name == "tc") {
            if (!m_tables.isEmpty())
                m_tables.last().row.append(Cell());
        }
    }

    void end()
    {
        const QByteArrayView name = m_xml.name();
        if (!isWord(m_xml))
            return;
        if (name == "p") {
            endParagraph();
        } else if (name == "drawing" || name == "pict" || name == "object") {
            --m_depthOfObjects;
            if (m_object == m_depthOfObjects) {
                m_object = -1;
                if (Line *l = current()) {
                    if (m_objectIsOle && m_objectIsFormula)
                        ++l->formulas;
                    else if (m_objectIsOle || m_objectHasPicture)
                        ++l->images;
                }
            }
        } else if (name == "txbxContent") {
            if (!m_boxAnchors.isEmpty())
                m_boxAnchors.removeLast();
        } else if (name == "tr") {
            endRow();
        } else if (name == "tbl") {
            if (!m_tables.isEmpty())
                m_tables.removeLast();
        }
    }

    // The line being read, or none outside a paragraph.
    Line *current()
    {
        if (m_paragraphs.isEmpty())
            return nullptr;
        return &m_paragraphs.last().lines.last();
    }

    void readParagraphProperties()
    {
        if (m_paragraphs.isEmpty()) {
            m_xml.skipElement();
            return;
        }
        Paragraph &p = m_paragraphs.last();
        int depth = 1;
        while (depth > 0 && m_xml.next()) {
            if (m_xml.isEndElement()) {
                --depth;
                continue;
            }
            if (!m_xml.isStartElement())
                continue;
            ++depth;
            if (!isWord(m_xml))
                continue;
            const QByteArrayView name = m_xml.name();
            if (name == "pStyle") {
                p.style = QString::fromUtf8(m_xml.attribute("val"));
            } else if (name == "numId") {
                p.numId = toInt(m_xml.attribute("val"), -1);
            } else if (name == "ilvl") {
                p.level = toInt(m_xml.attribute("val"), -1);
            } else if (name == "rPr" || name == "tabs" || name == "sectPr" || name == "pPrChange") {
                m_xml.skipElement();
                --depth;
            }
        }
    }

    void endParagraph()
    {
        if (m_paragraphs.isEmpty())
            return;
        Paragraph p = m_paragraphs.takeLast();
        // Its list: its own, or its style's.
        int numId = p.numId, level = p.level;
        if (numId < 0 || level < 0) {
            const auto [styleNum, styleLevel] = m_styles.list(p.style);
            if (numId < 0)
                numId = styleNum;
            if (level < 0)
                level = styleLevel;
        }
        if (numId > 0)
            p.lines.first().label = m_numbering.next(numId, std::max(level, 0));

        QList<Line> out = std::move(p.lines);
        out += p.boxes;
        // Inside a text box, the lines wait for the paragraph it stands in.
        if (!m_boxAnchors.isEmpty() && m_boxAnchors.last() > 0
            && m_boxAnchors.last() <= m_paragraphs.size()) {
            m_paragraphs[m_boxAnchors.last() - 1].boxes += out;
            return;
        }
        lineOut(out, m_tables.size());
    }

    void endRow()
    {
        if (m_tables.isEmpty())
            return;
        QList<Cell> cells = std::move(m_tables.last().row);
        m_tables.last().row.clear();
        bool plain = true;
        for (const Cell &c : cells) {
            if (c.lines.size() > 1)
                plain = false;
            for (const Line &l : c.lines)
                if (l.label.kind != PaperLabel::Kind::None || l.images > 0 || l.formulas > 0)
                    plain = false;
        }
        QList<Line> out;
        if (plain) {
            Line row;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (i > 0)
                    row.text += QLatin1Char('\t');
                if (!cells.at(i).lines.isEmpty())
                    row.text += cells.at(i).lines.first().text;
            }
            out.append(row);
        } else {
            for (const Cell &c : cells)
                out += c.lines;
        }
        // A table inside a cell: its rows are the outer cell's lines.
        lineOut(out, m_tables.size() - 1);
    }

    // Lines to where they go: the open cell of the innermost of the first
    // tables open, or the paper.
    void lineOut(const QList<Line> &out, qsizetype tables)
    {
        if (tables > 0 && !m_tables.at(tables - 1).row.isEmpty()) {
            m_tables[tables - 1].row.last().lines += out;
            return;
        }
        for (const Line &l : out) {
            if (!m_lines.append(l.text)) {
                m_full = true;
                return;
            }
            if (l.label.kind != PaperLabel::Kind::None)
                m_lines.setLabel(l.label);
            m_lines.addObjects(l.images, l.formulas);
        }
    }

    XmlPart m_xml;
    Numbering &m_numbering;
    const Styles &m_styles;
    PaperLines m_lines;
    QList<Paragraph> m_paragraphs; // more than one where a text box stands in a paragraph
    QList<int> m_boxAnchors;       // for each open text box, the paragraphs open around it
    QList<Table> m_tables;
    // A drawing, picture or embedded object being read: its depth, and what
    // it turned out to hold.
    int m_object = -1;
    int m_depthOfObjects = 0;
    bool m_objectHasPicture = false;
    bool m_objectIsFormula = false;
    bool m_objectIsOle = false;
    bool m_full = false;
};

} // namespace

QString docxNumberText(int value, const QString &format)
{
    if (format == QLatin1String("decimalZero"))
        return value >= 0 && value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
    if (format == QLatin1String("upperLetter") || format == QLatin1String("lowerLetter"))
        return letterNumber(value, format.startsWith(u'u'));
    if (format == QLatin1String("upperRoman") || format == QLatin1String("lowerRoman"))
        return romanNumber(value, format.startsWith(u'u'));
    if (format == QLatin1String("decimalEnclosedCircle") || format == QLatin1String("decimalEnclosedCircleChinese"))
        return enclosedNumber(value, u'①');
    if (format == QLatin1String("decimalEnclosedFullstop"))
        return enclosedNumber(value, u'⒈');
    if (format == QLatin1String("decimalEnclosedParen"))
        return enclosedNumber(value, u'⑴');
    if (format == QLatin1String("decimalFullWidth") || format == QLatin1String("decimalFullWidth2"))
        return digitsNumber(value, u"０１２３４５６７８９");
    if (format == QLatin1String("ideographDigital"))
        return digitsNumber(value, u"〇一二三四五六七八九");
    if (format == QLatin1String("chineseLegalSimplified"))
        return chineseNumber(value, true);
    if (format.startsWith(QLatin1String("chinese")) || format.startsWith(QLatin1String("japanese"))
        || format.startsWith(QLatin1String("taiwanese")))
        return chineseNumber(value, false);
    if (format == QLatin1String("ideographTraditional")) {
        static const char16_t stems[] = u"甲乙丙丁戊己庚辛壬癸";
        return value >= 1 && value <= 10 ? QString(QChar(stems[value - 1])) : QString::number(value);
    }
    if (format == QLatin1String("ideographZodiac")) {
        static const char16_t branches[] = u"子丑寅卯辰巳午未申酉戌亥";
        return value >= 1 && value <= 12 ? QString(QChar(branches[value - 1])) : QString::number(value);
    }
    if (format == QLatin1String("none") || format == QLatin1String("bullet"))
        return QString();
    return QString::number(value);
}

PaperLines readDocxLines(const QByteArray &bytes, const QString &fileName, QStringList *notes,
                         const ZipLimits &limits)
{
    if (!bytes.startsWith("PK")) {
        // Word 97-2003 and an encrypted document are OLE compound files.
        if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            throw Error(texts::paper::oldOrEncryptedDocument(fileName));
        throw Error(texts::paper::notADocument(fileName));
    }
    ZipReader zip(bytes, fileName, limits);
    QString document;
    for (const Relationship &r : relationshipsOf(zip, QString()))
        if (typeIs(r.type, u"officeDocument") && document.isEmpty())
            document = r.target;
    if (document.isEmpty())
        document = QStringLiteral("word/document.xml");
    if (!zip.contains(document))
        throw Error(texts::paper::notADocument(fileName));

    QString numberingPart, stylesPart;
    for (const Relationship &r : relationshipsOf(zip, document)) {
        if (typeIs(r.type, u"numbering") && numberingPart.isEmpty())
            numberingPart = r.target;
        else if (typeIs(r.type, u"styles") && stylesPart.isEmpty())
            stylesPart = r.target;
    }
    Numbering numbering;
    Styles styles;
    if (!numberingPart.isEmpty())
        numbering.read(zip, numberingPart);
    if (!stylesPart.isEmpty())
        styles.read(zip, stylesPart);

    BodyReader body(zip, document, numbering, styles);
    if (!body.read())
        throw Error(texts::paper::notADocument(fileName));
    PaperLines lines = std::move(body.lines());
    const XmlPart &xml = body.xml();
    if (!body.full() && !xml.complete()) {
        const QString why = xml.refusedDoctype() ? texts::paper::documentTypeRefused(fileName) : xml.failure();
        if (lines.count() == 0)
            throw Error(why);
        if (notes)
            *notes << texts::paper::documentBrokenOff(why);
    }
    return lines;
}

Paper readDocxPaper(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits)
{
    QStringList notes;
    Paper paper = readPaper(readDocxLines(bytes, fileName, &notes, limits));
    paper.fileNotes += notes;
    return paper;
}

Paper readDocxFile(const QString &path, const ZipLimits &limits)
{
    return readDocxPaper(exchange::readFile(path), QFileInfo(path).fileName(), limits);
}

} // namespace tk::files
