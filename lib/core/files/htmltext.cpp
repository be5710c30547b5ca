/*
 * Turns HTML into plain text in one forward pass, noting which tags were dropped and which files
 * were named. The run loop hands markup and references to methods that return the index to go on
 * from; everything shown ends up in put. Breaks and foldable blanks are not written when met but
 * held as pending state, which put settles before the next character, so none are left at the
 * start or end of the text. A Converter serves one run, since run moves its result out. The entity
 * table behind htmlEntity is built once and shared.
 */
#include "files/htmltext.h"

#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace tk::files {

namespace {

// HTML 4's named character references, which HTML 5 keeps with the same
// characters (but for lang and rang, which HTML 5 moved to U+27E8/U+27E9),
// and &apos;.
struct NamedEntity
{
    // Views the string literals of the tables below without copying them; a name built at run time
    // would have to outlive the table.
    QLatin1String name;
    char32_t code;
};

// U+00A0 to U+00FF in order.
constexpr const char *latin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The order here is free, because namedEntities sorts the table. A name must stand only once in
// both lists together: the search finds just one entry for it.
constexpr std::pair<const char *, char32_t> otherNames[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917},
    {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922},
    {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927},
    {"Pi", 928}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933},
    {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
    {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954},
    {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959},
    {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964},
    {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969},
    {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260}, {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476},
    {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
    {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721},
    {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746},
    {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776},
    {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 10216}, {"rang", 10217}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

// Joins both lists into one table sorted by name, on the first call; the static local makes that
// happen once, even with several threads.
const std::vector<NamedEntity> &namedEntities()
{
    static const std::vector<NamedEntity> table = [] {
        std::vector<NamedEntity> t;
        // The position gives the character: index 0, nbsp, is U+00A0 and index 95, yuml, is
        // U+00FF. A name added or left out in the middle would shift the ones after it.
        for (int i = 0; i < 96; ++i)
            t.push_back({QLatin1String(latin1Names[i]), char32_t(0xA0 + i)});
        for (const auto &[name, code] : otherNames)
            t.push_back({QLatin1String(name), code});
        // Must be the same case-sensitive order that htmlEntity searches by, or the binary search
        // misses names. Case has to count: Alpha and alpha are two characters.
        std::sort(t.begin(), t.end(), [](const NamedEntity &a, const NamedEntity &b) {
            return QtPrivate::compareStrings(a.name, b.name, Qt::CaseSensitive) < 0;
        });
        return t;
    }();
    return table;
}

// Kept to ASCII on purpose of the syntax: with QChar::isLetter a "<" before a Chinese character
// would count as the start of a tag.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// White space as HTML's source knows it; U+3000 and U+00A0 are text.
bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Looks a name up without regard to case. The list must end with nullptr, which is what stops the
// loop.
bool nameIs(QStringView name, const char *const *names)
{
    for (; *names; ++names) {
        if (name.compare(QLatin1String(*names), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Tags that start and end a block: the text around them goes on lines of
// its own.
constexpr const char *blockTags[] = {
    "p", "div", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6",
    "table", "thead", "tbody", "tfoot", "tr", "caption", "blockquote", "hr", "section",
    "article", "header", "footer", "nav", "aside", "address", "figure", "figcaption",
    "center", "form", "fieldset", "legend", "details", "summary", "main", nullptr};
// Tags whose content is no text of the page.
constexpr const char *hiddenTags[] = {"script", "style", "head", "title", "template", nullptr};
// Tags that are no removed markup to the teacher: they become line breaks.
constexpr const char *quietTags[] = {"p", "br", nullptr};

// Holds a view of the source, so the HTML must stay alive until run has returned.
class Converter
{
public:
    Converter(QStringView html, HtmlMode mode) : s(html), m_mode(mode)
    {
        out.text.reserve(html.size());
    }

    // Each branch moves i forward, and the handlers return an index beyond the one they were
    // given, so the loop ends. Pending breaks and blanks left over at the end are simply not
    // written.
    HtmlText run()
    {
        qsizetype i = 0;
        const qsizetype n = s.size();
        while (i < n) {
            const QChar c = s[i];
            if (c == u'<' && !m_noMoreTags) {
                i = markup(i);
            } else if (c == u'&') {
                i = reference(i);
            } else if (c == u'\r' || c == u'\n') {
                // Where space is kept a written line break counts as one, with CR LF taken
                // together; elsewhere it folds to a blank like other white space.
                if (keepsSpace()) {
                    lineBreak();
                    if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                        ++i;
                } else {
                    m_pendingSpace = true;
                }
                ++i;
            } else if (isHtmlSpace(c) && !keepsSpace()) {
                m_pendingSpace = true;
                ++i;
            } else {
                put(c);
                ++i;
            }
        }
        return std::move(out);
    }

private:
    // True for the whole text in AutoFormat, and inside <pre> in the other modes. It is asked for
    // each character, since the depth changes on the way.
    bool keepsSpace() const { return m_mode == HtmlMode::AutoFormat || m_preDepth > 0; }

    // Writes one character after settling what is pending. Breaks win over a blank, and a blank is
    // written only when its line already has text: "<p> a  b </p><p>c</p>" gives "a b", CR LF,
    // "c".
    void put(QChar c)
    {
        if (m_pendingBreaks > 0) {
            // Breaks before the first text are forgotten, so a leading <p> or <br> makes no empty
            // line.
            if (m_anyText) {
                for (int k = 0; k < m_pendingBreaks; ++k)
                    out.text += QStringLiteral("\r\n");
            }
            m_pendingBreaks = 0;
            m_pendingSpace = false;
            m_lineHasText = false;
        }
        if (m_pendingSpace) {
            if (m_lineHasText)
                out.text += u' ';
            m_pendingSpace = false;
        }
        out.text += c;
        m_lineHasText = true;
        m_anyText = true;
    }

    void put(char32_t code)
    {
        // Only the first half of a surrogate pair goes through put, which settles the pending
        // breaks or blank; the second is appended directly so that nothing can come between them.
        if (code > 0xFFFF) {
            const char16_t pair[2] = {QChar::highSurrogate(code), QChar::lowSurrogate(code)};
            put(QChar(pair[0]));
            out.text += QChar(pair[1]);
        } else {
            // The QChar picks the other overload; a bare char16_t would convert to char32_t and
            // call this one again without end.
            put(QChar(char16_t(code)));
        }
    }

    // Adds up, unlike blockBoundary: "a<br><br>b" has two breaks and so an empty line. A blank
    // waiting before the break would end its line, so it is dropped.
    void lineBreak()
    {
        ++m_pendingBreaks;
        m_pendingSpace = false;
    }

    // Asks for at least one break, not one more. In "<p>a</p><p>b</p>" the closing and the opening
    // tag meet, and the maximum keeps them at one CR LF.
    void blockBoundary()
    {
        m_pendingBreaks = std::max(m_pendingBreaks, 1);
        m_pendingSpace = false;
    }

    // Copies from the given index to the end with the usual handling of white space, but reads
    // neither tags nor references: "&amp;" stays as written. The callers return the source's size
    // afterwards, which ends the run.
    void literalRest(qsizetype from)
    {
        // Markup that never ends is shown as the text it is, not dropped.
        for (qsizetype i = from; i < s.size(); ++i) {
            const QChar c = s[i];
            if (isHtmlSpace(c) && !keepsSpace())
                m_pendingSpace = true;
            else if ((c == u'\r' || c == u'\n') && keepsSpace()) {
                lineBreak();
                if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                    ++i;
            } else
                put(c);
        }
    }

    // Handles what starts with "<" at i and returns where reading goes on. The special forms come
    // first, as none of them has a letter after the "<" and the tag test further down would take
    // them for text.
    qsizetype markup(qsizetype i)
    {
        const qsizetype n = s.size();
        const QStringView rest = s.sliced(i);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = s.indexOf(u"-->", i + 4);
            if (end < 0) {
                literalRest(i);
                return n;
            }
            return end + 3;
        }
        // The content is text as it stands: "<" and "&" have no meaning in it. Without "]]>" it
        // reaches to the end of the source.
        if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype end = s.indexOf(u"]]>", i + 9);
            const qsizetype stop = end < 0 ? n : end;
            for (qsizetype k = i + 9; k < stop; ++k) {
                if (isHtmlSpace(s[k]) && !keepsSpace())
                    m_pendingSpace = true;
                else
                    put(s[k]);
            }
            return end < 0 ? n : end + 3;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = s.indexOf(u'>', i + 2);
            if (end < 0) {
                literalRest(i);
                return n;
            }
            return end + 1;
        }
        qsizetype k = i + 1;
        const bool closing = k < n && s[k] == u'/';
        if (closing)
            ++k;
        // A "<" without a letter after it, or after its slash, is a plain character, as in "3 <
        // 5". Only the "<" is used up; what follows is read normally.
        if (k >= n || !isAsciiLetter(s[k])) {
            put(u'<');
            return i + 1;
        }
        const qsizetype nameStart = k;
        while (k < n && (isAsciiLetter(s[k]) || isAsciiDigit(s[k]) || s[k] == u'-' || s[k] == u':'))
            ++k;
        const QStringView name = s.sliced(nameStart, k - nameStart);
        const qsizetype end = tagEnd(k);
        if (end < 0) {
            m_noMoreTags = true;
            literalRest(i);
            return n;
        }
        // Comes before skipHidden, so a <script> is still listed among the removed tags although
        // its content is skipped. The attributes passed on stop short of the ">".
        tag(name, closing, s.sliced(k, end - k));
        if (!closing && nameIs(name, hiddenTags))
            return skipHidden(name, end + 1);
        return end + 1;
    }

    // Where the tag whose attributes start at from ends ('>'), -1 when it
    // never ends. A quote opens a value only right after '='.
    qsizetype tagEnd(qsizetype from) const
    {
        // The null QChar means that no value is open. Inside a quoted value ">" does not count, so
        // alt="a>b" does not end the tag early.
        QChar quote;
        bool afterEquals = false;
        for (qsizetype k = from; k < s.size(); ++k) {
            const QChar c = s[k];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'>') {
                return k;
            } else if (c == u'=') {
                afterEquals = true;
            } else if (afterEquals && (c == u'"' || c == u'\'')) {
                quote = c;
                // White space leaves the flag alone, so the quote in alt = "x" still opens a
                // value; any other character clears it, and an apostrophe elsewhere is harmless to
                // the search.
                afterEquals = false;
            } else if (!isHtmlSpace(c)) {
                afterEquals = false;
            }
        }
        return -1;
    }

    // Returns the index after the closing tag, or the end of the source when there is none, in
    // which case the rest is dropped. The closing tag does not pass through tag.
    qsizetype skipHidden(QStringView name, qsizetype from)
    {
        // The content up to the closing tag is dropped, whatever it holds.
        for (qsizetype k = s.indexOf(u"</", from); k >= 0; k = s.indexOf(u"</", k + 2)) {
            const QStringView after = s.sliced(k + 2);
            if (after.size() >= name.size()
                && after.first(name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                const qsizetype end = s.indexOf(u'>', k);
                return end < 0 ? s.size() : end + 1;
            }
        }
        return s.size();
    }

    // Applies a tag's effect on the layout, then notes its files and its name. Inline tags add
    // nothing to the text: "<b>a</b>b" becomes "ab".
    void tag(QStringView name, bool closing, QStringView attributes)
    {
        if (name.compare(u"br", Qt::CaseInsensitive) == 0) {
            lineBreak();
        } else if (name.compare(u"pre", Qt::CaseInsensitive) == 0) {
            blockBoundary();
            // Counts nested <pre>. The floor of 0 keeps a stray </pre> from cancelling the next
            // <pre>.
            m_preDepth = closing ? std::max(0, m_preDepth - 1) : m_preDepth + 1;
        } else if (nameIs(name, blockTags)) {
            blockBoundary();
        } else if (name.compare(u"td", Qt::CaseInsensitive) == 0
                   || name.compare(u"th", Qt::CaseInsensitive) == 0) {
            // Cells of a row are parted by a blank while "tr" is a block, so a table comes out
            // with one line for a row: "a b".
            m_pendingSpace = true;
        }
        const bool image = name.compare(u"img", Qt::CaseInsensitive) == 0;
        if (!closing)
            findFiles(attributes, image);
        // Listed once for each name, in lower case, so <B>, <b> and </b> all give "<b>". Images
        // are left to the list of files.
        if (!image && !nameIs(name, quietTags)) {
            const QString shown = QLatin1Char('<') + name.toString().toLower() + QLatin1Char('>');
            if (!out.removedTags.contains(shown))
                out.removedTags.append(shown);
        }
    }

    // Names the images (an <img>'s src) and the question's own files
    // (@@PLUGINFILE@@ anywhere) among a tag's attributes.
    void findFiles(QStringView attributes, bool image)
    {
        qsizetype k = 0;
        const qsizetype n = attributes.size();
        while (k < n) {
            while (k < n && (isHtmlSpace(attributes[k]) || attributes[k] == u'/'))
                ++k;
            const qsizetype nameStart = k;
            while (k < n && !isHtmlSpace(attributes[k]) && attributes[k] != u'=' && attributes[k] != u'/')
                ++k;
            const QStringView attrName = attributes.sliced(nameStart, k - nameStart);
            while (k < n && isHtmlSpace(attributes[k]))
                ++k;
            // An attribute without a value, such as checked. k already stands at the next name, so
            // the loop just goes on from there.
            if (k >= n || attributes[k] != u'=') {
                if (k == nameStart)
                    ++k;
                continue;
            }
            ++k;
            while (k < n && isHtmlSpace(attributes[k]))
                ++k;
            qsizetype valueStart = k, valueEnd = k;
            if (k < n && (attributes[k] == u'"' || attributes[k] == u'\'')) {
                const QChar quote = attributes[k];
                valueStart = ++k;
                while (k < n && attributes[k] != quote)
                    ++k;
                valueEnd = k;
                if (k < n)
                    ++k;
            } else {
                // An unquoted value ends at white space only; a slash belongs to it, as in
                // src=pics/a.png.
                while (k < n && !isHtmlSpace(attributes[k]))
                    ++k;
                valueEnd = k;
            }
            const QStringView value = attributes.sliced(valueStart, valueEnd - valueStart);
            if (value.contains(u"@@PLUGINFILE@@")
                || (image && attrName.compare(u"src", Qt::CaseInsensitive) == 0))
                addFile(value);
        }
    }

    void addFile(QStringView value)
    {
        QString shown;
        const qsizetype plugin = value.indexOf(u"@@PLUGINFILE@@");
        // Such a value carries the file's content itself, so only a short label is kept. Several
        // of them share one entry, as equal names are added once.
        if (value.startsWith(u"data:")) {
            shown = QStringLiteral("data:…");
        } else if (plugin >= 0) {
            // 14 is the length of "@@PLUGINFILE@@". From "@@PLUGINFILE@@/my%20map.png" the slash
            // is cut and the escape decoded, leaving "my map.png".
            QStringView path = value.sliced(plugin + 14);
            while (path.startsWith(u'/'))
                path = path.sliced(1);
            shown = QUrl::fromPercentEncoding(path.toUtf8());
        } else {
            shown = value.size() > 100 ? value.first(100).toString() + QStringLiteral("…")
                                       : value.toString();
        }
        // Happens when nothing follows the placeholder but slashes; the raw value is then shown
        // instead of an empty name.
        if (shown.isEmpty())
            shown = value.toString();
        if (!out.files.contains(shown))
            out.files.append(shown);
    }

    // Decodes the reference at i and returns the index after its ";". Anything malformed or
    // unknown gives a plain "&", and reading goes on right behind it, so "&foo;" stays as written.
    // The result goes straight to put and is not read again: "&lt;b&gt;" shows "<b>" and makes no
    // tag, and "&#32;" is not folded.
    qsizetype reference(qsizetype i)
    {
        const qsizetype n = s.size();
        qsizetype k = i + 1;
        // Bounds the search for the ";", so that a stray "&" before a long run of letters or
        // digits costs little.
        const qsizetype limit = std::min(n, i + 40);
        if (k < n && s[k] == u'#') {
            ++k;
            const bool hex = k < n && (s[k] == u'x' || s[k] == u'X');
            if (hex)
                ++k;
            const qsizetype digitsStart = k;
            char32_t code = 0;
            bool tooLarge = false;
            while (k < limit && (hex ? isHexDigit(s[k]) : isAsciiDigit(s[k]))) {
                // For "&#x4E2D;" the steps are 4, 78, 1250, 20013, the same character as
                // "&#20013;".
                code = code * (hex ? 16 : 10) + char32_t(digitValue(s[k]));
                if (code > 0x10FFFF) {
                    tooLarge = true;
                    // Held just above the limit, so that further digits cannot overflow 32 bits
                    // and wrap round to a valid code.
                    code = 0x10FFFF + 1;
                }
                ++k;
            }
            if (k == digitsStart || k >= n || s[k] != u';') {
                put(u'&');
                return i + 1;
            }
            // Zero, surrogates and numbers beyond U+10FFFF are no characters of a text; the
            // replacement character stands for them.
            if (tooLarge || code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            put(code);
            return k + 1;
        }
        while (k < limit && (isAsciiLetter(s[k]) || isAsciiDigit(s[k])))
            ++k;
        if (k > i + 1 && k < n && s[k] == u';') {
            if (const std::optional<char32_t> code = htmlEntity(s.sliced(i + 1, k - i - 1))) {
                put(*code);
                return k + 1;
            }
        }
        put(u'&');
        return i + 1;
    }

    static bool isHexDigit(QChar c)
    {
        return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    static int digitValue(QChar c)
    {
        if (isAsciiDigit(c))
            return c.unicode() - u'0';
        // Setting bit 0x20 turns A-F into a-f, so "A" and "a" both give 10. Valid only for what
        // isHexDigit accepts.
        return (c.unicode() | 0x20) - u'a' + 10;
    }

    QStringView s;
    HtmlMode m_mode;
    HtmlText out;
    // Breaks owed before the next character; put writes them and sets this back to 0.
    int m_pendingBreaks = 0;
    bool m_pendingSpace = false;
    // Whether the current output line has a character yet; without one a pending blank is dropped.
    bool m_lineHasText = false;
    bool m_anyText = false;
    bool m_noMoreTags = false;
    int m_preDepth = 0;
};

} // namespace

HtmlText textFromHtml(QStringView html, HtmlMode mode)
{
    return Converter(html, mode).run();
}

// Takes the name without "&" and ";", and case counts. An unknown or empty name gives nullopt,
// since lower_bound only finds the place where it would stand and the equality test must confirm
// it.
std::optional<char32_t> htmlEntity(QStringView name)
{
    const std::vector<NamedEntity> &table = namedEntities();
    const auto it = std::lower_bound(table.begin(), table.end(), name,
                                     [](const NamedEntity &e, QStringView key) {
                                         return QtPrivate::compareStrings(e.name, key, Qt::CaseSensitive) < 0;
                                     });
    if (it != table.end() && QtPrivate::compareStrings(it->name, name, Qt::CaseSensitive) == 0)
        return it->code;
    return std::nullopt;
}

} // namespace tk::files
