#include "reviewdialog.h"
#include "ui_reviewdialog.h"

#include "titlebar.h"

#include <QPushButton>
#include <QTextBrowser>

namespace {

const QString slotLetters = QStringLiteral("ABCD");

// A stored text as lines: a line break of any platform ends a line.
QStringList textLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// One line as a paragraph, close to its neighbours: a question's block
// reads as one piece.
QString paragraph(const QString &line, const QString &style = QString())
{
    return QStringLiteral("<p style=\"margin-top: 2px; margin-bottom: 2px; %1\">%2</p>")
            .arg(style, line.toHtmlEscaped());
}

} // namespace

ReviewDialog::ReviewDialog(const QList<tk::PracticeSession::QuestionRecord> &review,
                           int questionCount, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReviewDialog>())
{
    ui->setupUi(this);
    setWindowFlags(closableTitleBar(Qt::Dialog));
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);

    if (review.isEmpty()) {
        const QString none = QStringLiteral("本次练习没有答错或查看答案的题目。");
        ui->reviewSummary->setText(none);
        ui->reviewText->setHtml(paragraph(none));
    } else {
        ui->reviewSummary->setText(QStringLiteral("本次练习共 %1 题, 其中 %2 题答错或查看了答案:")
                                           .arg(questionCount)
                                           .arg(review.size()));
        QString html;
        for (qsizetype i = 0; i < review.size(); ++i) {
            const tk::PracticeSession::QuestionRecord &record = review.at(i);
            if (i > 0)
                html += QStringLiteral("<hr/>");
            const QStringList lines = linesOf(record);
            const qsizetype textLineCount = textLines(record.stored.text).size();
            const qsizetype optionLines = record.optionCount;
            for (qsizetype l = 0; l < lines.size(); ++l) {
                QString style;
                if (l == 0) {
                    style = QStringLiteral("font-weight: bold; color: #245a96; margin-top: 6px;");
                } else if (l > textLineCount && l <= textLineCount + optionLines) {
                    // The option lines: the right ones set apart.
                    const QChar letter = slotLetters.at(l - textLineCount - 1);
                    if (record.answer.contains(letter))
                        style = QStringLiteral("font-weight: bold; color: #1e7b34;");
                } else if (l == lines.size() - 1) {
                    style = QStringLiteral("font-weight: bold; color: #1e7b34;"); // 标准答案
                } else if (l > textLineCount + optionLines) {
                    style = QStringLiteral("color: #a03020;"); // the choices, the peek
                }
                html += paragraph(lines.at(l), style);
            }
        }
        ui->reviewText->setHtml(html);
    }
    ui->reviewText->setFocus();
}

ReviewDialog::~ReviewDialog() = default;

QStringList ReviewDialog::linesOf(const tk::PracticeSession::QuestionRecord &record)
{
    // A 多选 question says so: its answers are sets of letters.
    QString heading = QStringLiteral("第 %1 题").arg(record.position + 1);
    if (record.kind == tk::QuestionKind::Multiple)
        heading += QStringLiteral("（多选）");
    QStringList lines{ heading };
    lines += textLines(record.stored.text);
    // The options shown: two for a question of two options.
    for (int slot = 0; slot < record.optionCount && slot < 4; ++slot)
        lines << slotLetters.at(slot) + QStringLiteral(": ") + record.shown[std::size_t(slot)];
    lines << QStringLiteral("你的选择: ")
                    + (record.choices.isEmpty() ? QStringLiteral("无")
                                                : record.choices.join(QStringLiteral(", ")));
    if (record.peeked)
        lines << QStringLiteral("查看了答案");
    lines << QStringLiteral("标准答案: ")
                    + (record.answer.isEmpty() ? QStringLiteral("无 (本题没有正确的选项)")
                                               : record.answer);
    return lines;
}
