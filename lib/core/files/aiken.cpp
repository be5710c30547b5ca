#include "files/aiken.h"

#include "files/exchange.h"
#include "files/formattexts.h"
#include "questionkind.h"

namespace tk::files {

namespace {

bool isBlank(QStringView line)
{
    for (const QChar c : line) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

class Reader
{
public:
    explicit Reader(ReadSink &sink) : m_sink(sink) {}

    void run(QStringView text)
    {
        const QList<QStringView> lines = exchange::splitLineViews(text);
        for (qsizetype i = 0; i < lines.size(); ++i)
            line(int(i + 1), lines.at(i));
        if (m_state == State::Options) {
            broken(m_options.isEmpty() ? texts::aikenNoOptions() : texts::aikenNoAnswerLine());
        }
    }

private:
    enum class State { Question, Options, Skipping };

    void line(int number, QStringView text)
    {
        const AikenLine l = aikenLine(text);
        switch (m_state) {
        case State::Skipping:
            // After a broken question, reading starts again past its end.
            if (l.kind == AikenLineKind::Blank || l.kind == AikenLineKind::Answer)
                m_state = State::Question;
            return;
        case State::Question:
            switch (l.kind) {
            case AikenLineKind::Blank:
                return;
            case AikenLineKind::Option:
                return skip(number, texts::aikenOptionWithoutQuestion(), false);
            case AikenLineKind::Answer:
                return skip(number, texts::aikenAnswerWithoutQuestion(), true);
            case AikenLineKind::Text:
                m_line = number;
                m_text = text.toString();
                m_options.clear();
                m_state = State::Options;
                return;
            }
            return;
        case State::Options:
            switch (l.kind) {
            case AikenLineKind::Blank:
                broken(m_options.isEmpty() ? texts::aikenNoOptions() : texts::aikenNoAnswerLine());
                m_state = State::Question;
                return;
            case AikenLineKind::Text:
                return skip(m_line, m_options.isEmpty() ? texts::aikenSecondTextLine()
                                                        : texts::aikenLineAfterOptions(),
                            false);
            case AikenLineKind::Option: {
                const QChar expected(char16_t(u'A' + m_options.size()));
                if (l.letter != expected)
                    return skip(m_line, texts::aikenWrongLetter(expected, l.letter), false);
                m_options.append(l.rest.toString());
                return;
            }
            case AikenLineKind::Answer:
                answer(l.letter);
                m_state = State::Question;
                return;
            }
        }
    }

    void answer(QChar letter)
    {
        if (m_options.isEmpty())
            return broken(texts::aikenNoOptions());
        const int right = letter.isNull() ? -1 : letter.unicode() - u'A';
        if (right < 0 || right >= m_options.size())
            return broken(texts::aikenAnswerNotAnOption(letter.isNull() ? QChar(u'?') : letter));
        ParsedQuestion parsed;
        parsed.place.line = m_line;
        parsed.kind = FormatKind::Choice;
        parsed.text = std::move(m_text);
        for (int i = 0; i < m_options.size(); ++i)
            parsed.choices.append(Choice{m_options.at(i), i == right ? 100.0 : 0.0});
        sortOut(std::move(parsed), m_sink);
    }

    void broken(const QString &why)
    {
        SourcePlace place;
        place.line = m_line;
        leftOutBroken(place, why, m_sink);
    }

    // The question is broken: said once, and the rest of it skipped (up to a
    // blank line, or an ANSWER: line unless the line was one itself).
    void skip(int line, const QString &why, bool lineEndsIt)
    {
        m_line = line;
        broken(why);
        m_state = lineEndsIt ? State::Question : State::Skipping;
    }

    ReadSink &m_sink;
    State m_state = State::Question;
    int m_line = 0;
    QString m_text;
    QStringList m_options;
};

} // namespace

AikenLine aikenLine(QStringView line)
{
    AikenLine out;
    if (isBlank(line)) {
        out.kind = AikenLineKind::Blank;
        return out;
    }
    qsizetype k = 0;
    while (k < line.size() && (line[k] == u' ' || line[k] == u'\t'))
        ++k;
    const QStringView start = line.sliced(k);
    if (start.startsWith(u"ANSWER:")) {
        out.kind = AikenLineKind::Answer;
        QStringView value = start.sliced(7).trimmed();
        if (value.size() == 1 && value[0].isLetter() && value[0].unicode() < 0x80)
            out.letter = value[0].toUpper();
        return out;
    }
    if (start.size() >= 2 && start[0] >= u'A' && start[0] <= u'Z'
        && (start[1] == u'.' || start[1] == u')') && (start.size() == 2 || start[2] == u' ')) {
        out.kind = AikenLineKind::Option;
        out.letter = start[0];
        out.rest = start.size() > 2 ? start.sliced(3) : start.sliced(2);
        return out;
    }
    out.kind = AikenLineKind::Text;
    return out;
}

void readAiken(QStringView text, ReadSink &sink)
{
    Reader(sink).run(text);
}

ReadOutcome readAiken(const QByteArray &bytes)
{
    OutcomeSink sink;
    readAiken(exchange::decode(bytes), sink);
    return std::move(sink.outcome);
}

QByteArray writeAiken(const QList<Question> &questions)
{
    QString out;
    // A first text starting with U+FEFF would be read as the byte-order
    // mark; a mark in front keeps it the text's.
    if (!questions.isEmpty() && questions.first().text.startsWith(QChar(0xFEFF)))
        out += QChar(0xFEFF);
    for (const Question &q : questions) {
        out += q.text;
        out += QStringLiteral("\r\n");
        // A and B alone for a question of two options.
        const int shown = q.key().optionCount;
        for (int i = 0; i < shown; ++i) {
            out += QChar(u'A' + i);
            out += QStringLiteral(". ");
            out += q.options[std::size_t(i)];
            out += QStringLiteral("\r\n");
        }
        out += QStringLiteral("ANSWER: ");
        out += q.answer;
        out += QStringLiteral("\r\n\r\n");
    }
    return out.toUtf8();
}

} // namespace tk::files
