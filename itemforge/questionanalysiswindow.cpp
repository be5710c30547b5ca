#include "questionanalysiswindow.h"

#include "analysisperiod.h"
#include "dialogs.h"
#include "files/exchange.h"
#include "store/questionbank.h"
#include "tablecsv.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace an = tk::analysis;

namespace {

constexpr int sortRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1; // the question's identifier, "" when deleted

QStandardItem *cell(const QString &text, const QVariant &sortValue)
{
    auto *item = new QStandardItem(text);
    item->setData(sortValue, sortRole);
    item->setEditable(false);
    return item;
}

QStandardItem *share(int part, int whole)
{
    auto *item = cell(an::percentText(part, whole), whole ? double(part) / whole : -1.0);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The question's texts for the hover: the question, its options, its answer.
QString hoverText(const tk::Question &q)
{
    QString text = q.text;
    for (int i = 0; i < 4; ++i)
        if (!tk::isEmptyOption(q.options[size_t(i)]))
            text += QStringLiteral("\n%1. %2").arg(QChar(u'A' + i)).arg(q.options[size_t(i)]);
    return text + QStringLiteral("\n标准答案: ") + q.answer;
}

QString shortened(const QString &text)
{
    QString one = text.simplified();
    return one.size() > 24 ? one.left(24) + QStringLiteral("…") : one;
}

} // namespace

QString QuestionAnalysisWindow::title(int column)
{
    static const char *const titles[ColumnCount] = {
        "标识", "题目", "题型", "答案", "次数", "答对率", "A", "B", "C", "D",
        "看答案", "用时中位数(秒)", "区分度", "提示",
    };
    return QString::fromUtf8(titles[column]);
}

QuestionAnalysisWindow::QuestionAnalysisWindow(tk::QuestionBank &bank, QWidget *parent)
    : QDialog(parent), m_bank(bank)
{
    setObjectName(QStringLiteral("frmQuestionAnalysis"));
    setWindowTitle(QStringLiteral("题目分析"));
    resize(1180, 560);
    auto *layout = new QVBoxLayout(this);
    m_period = new AnalysisPeriod(this);
    layout->addWidget(m_period);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, title(c));
    m_model->setSortRole(sortRole);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tblQuestions"));
    m_view->setAccessibleName(QStringLiteral("题目分析"));
    m_view->setModel(m_model);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(Id, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_view, 1);

    auto *bottom = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_export = new QPushButton(QStringLiteral("导出"), this);
    m_export->setObjectName(QStringLiteral("btnExport"));
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_export);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    connect(m_period, &AnalysisPeriod::analyseRequested, this, &QuestionAnalysisWindow::analyse);
    connect(m_export, &QPushButton::clicked, this, &QuestionAnalysisWindow::exportShown);
    connect(m_view, &QTableView::doubleClicked, this, &QuestionAnalysisWindow::openQuestion);
}

QuestionAnalysisWindow::~QuestionAnalysisWindow() = default;

void QuestionAnalysisWindow::setSubject(const QString &subject)
{
    m_subject = subject;
    setWindowTitle(QStringLiteral("题目分析 - ") + subject);
}

QString QuestionAnalysisWindow::summaryText() const
{
    return m_summary->text();
}

void QuestionAnalysisWindow::analyse()
{
    tk::guarded(this, [this] {
        tk::AnswerLog log(m_bank);
        fill(an::analyse(log, m_period->selection(m_subject)));
    });
}

void QuestionAnalysisWindow::fill(const an::Report &report)
{
    m_model->removeRows(0, m_model->rowCount());
    QStringList ids;
    for (const an::QuestionRow &q : report.questions)
        ids << q.question;
    const QHash<QString, tk::Question> current = an::currentQuestions(m_bank, m_subject, ids);
    for (const an::QuestionRow &q : report.questions) {
        const auto found = current.constFind(q.question);
        const std::optional<tk::Question> now =
                found == current.cend() ? std::nullopt : std::optional<tk::Question>(*found);
        QString text;
        QString hover;
        if (!now) {
            text = QStringLiteral("（已删除）");
            hover = QStringLiteral("题库中已没有这道题。");
        } else {
            hover = hoverText(*now);
            text = shortened(now->text);
            if (tk::AnswerLog::textKey(*now) != q.textKey) {
                text = QStringLiteral("（已修改）") + text;
                hover = QStringLiteral("这一行是这道题修改之前的答题情况。现在的题目：\n") + hover;
            }
        }
        bool number = false;
        const qint64 n = q.question.toLongLong(&number);
        QList<QStandardItem *> row{
            cell(q.question, number ? QVariant(double(n)) : QVariant(q.question)),
            cell(text, text),
            cell(tk::kindName(q.kind), int(q.kind)),
            cell(q.right.isEmpty() ? QStringLiteral("—") : q.right, q.right),
            cell(QString::number(q.asked), q.asked),
            share(q.firstRight, q.asked),
        };
        row.at(Asked)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int i = 0; i < 4; ++i) {
            QStandardItem *option = share(q.firstChoices[size_t(i)], q.asked);
            if (q.right.contains(QChar(u'A' + i))) {
                option->setText(option->text() + QStringLiteral(" ✓"));
                QFont bold = option->font();
                bold.setBold(true);
                option->setFont(bold);
                option->setToolTip(QStringLiteral("正确选项"));
            }
            row << option;
        }
        row << share(q.peeked, q.asked);
        row << cell(an::secondsText(q.medianSeconds), q.medianSeconds.value_or(-1));
        row << cell(an::discriminationText(q.discrimination), q.discrimination.value_or(-2));
        row.back()->setToolTip(q.discrimination ? QString()
                                                : QStringLiteral("少于 %1 次作答，或全班答题情况相同，不计算区分度")
                                                          .arg(an::minAnswers));
        row.at(Seconds)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.at(Discrimination)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row << cell(q.flags.join(QStringLiteral("、")), q.flags.join(QStringLiteral("、")));
        for (int c : { Id, Text })
            row.at(c)->setToolTip(hover);
        row.at(Id)->setData(now ? q.question : QString(), idRole);
        if (!q.flags.isEmpty())
            row.back()->setForeground(QColor(0xb0, 0x30, 0x00));
        m_model->appendRow(row);
    }
    m_view->sortByColumn(m_view->horizontalHeader()->sortIndicatorSection(),
                         m_view->horizontalHeader()->sortIndicatorOrder());
    m_view->resizeColumnsToContents();
    m_view->setColumnWidth(Text, qMin(m_view->columnWidth(Text), 300));
    m_summary->setText(report.exercises
                               ? QStringLiteral("共 %1 次练习，%2 个答案，%3 道题")
                                         .arg(report.exercises)
                                         .arg(report.answers)
                                         .arg(report.questions.size())
                               : QStringLiteral("答题记录中没有这个科目在这段时间里的练习。"));
}

void QuestionAnalysisWindow::openQuestion(const QModelIndex &index)
{
    if (!index.isValid() || !m_opener)
        return;
    const QString id = m_model->item(index.row(), Id)->data(idRole).toString();
    if (id.isEmpty()) {
        tk::showMessage(this, QStringLiteral("题库中已没有这道题。"));
        return;
    }
    m_opener(id);
}

QByteArray QuestionAnalysisWindow::shownAsCsv() const
{
    QStringList titles;
    for (int c = 0; c < ColumnCount; ++c)
        titles << title(c);
    return tableAsCsv(*m_model, titles);
}

void QuestionAnalysisWindow::exportShown()
{
    tk::guarded(this, [this] {
        QString path = m_fileChooser
                ? m_fileChooser()
                : QFileDialog::getSaveFileName(this, QStringLiteral("导出题目分析"),
                                               QDir::home().filePath(QStringLiteral("题目分析.csv")),
                                               QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
        path = tk::exchange::withDefaultSuffix(path);
        if (path.isEmpty())
            return;
        tk::exchange::writeFile(path, shownAsCsv());
        tk::showMessage(this, QStringLiteral("已导出 %1 道题的分析。").arg(m_model->rowCount()));
    });
}
