#include "studentanalysiswindow.h"

#include "analysisperiod.h"
#include "dialogs.h"
#include "files/exchange.h"
#include "smallchart.h"
#include "store/questionbank.h"
#include "tablecsv.h"

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace an = tk::analysis;

namespace {

constexpr int sortRole = Qt::UserRole;
constexpr int indexRole = Qt::UserRole + 1; // the row's place in the report

QStandardItem *cell(const QString &text, const QVariant &sortValue)
{
    auto *item = new QStandardItem(text);
    item->setData(sortValue, sortRole);
    item->setEditable(false);
    return item;
}

QTableView *tableView(QStandardItemModel *model, const char *name, const QString &spoken, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(spoken);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

} // namespace

QString StudentAnalysisWindow::title(int column)
{
    static const char *const titles[ColumnCount] = { "学生", "练习次数", "题数", "首次答对率", "最近一次" };
    return QString::fromUtf8(titles[column]);
}

QStringList StudentAnalysisWindow::histogramLabels()
{
    QStringList labels;
    for (int b = 0; b < 10; ++b)
        labels << (b < 9 ? QStringLiteral("%1-%2").arg(b * 10).arg(b * 10 + 9) : QStringLiteral("90-100"));
    return labels;
}

StudentAnalysisWindow::StudentAnalysisWindow(tk::QuestionBank &bank, QWidget *parent)
    : QDialog(parent), m_bank(bank)
{
    setObjectName(QStringLiteral("frmStudentAnalysis"));
    setWindowTitle(QStringLiteral("学生分析"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    m_period = new AnalysisPeriod(this);
    layout->addWidget(m_period);

    auto *middle = new QHBoxLayout;
    m_students = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c)
        m_students->setHeaderData(c, Qt::Horizontal, title(c));
    m_students->setSortRole(sortRole);
    m_studentView = tableView(m_students, "tblStudents", QStringLiteral("学生"), this);
    m_studentView->setSortingEnabled(true);
    m_studentView->sortByColumn(Student, Qt::AscendingOrder);
    middle->addWidget(m_studentView, 3);

    auto *one = new QGroupBox(QStringLiteral("所选学生"), this);
    one->setObjectName(QStringLiteral("grpStudent"));
    auto *oneLayout = new QVBoxLayout(one);
    m_student = new QLabel(QStringLiteral("请在左边选择一名学生。"), one);
    m_student->setObjectName(QStringLiteral("lblStudent"));
    m_trend = new SmallChart(SmallChart::Kind::Line, one);
    m_trend->setObjectName(QStringLiteral("chtTrend"));
    m_trend->setAccessibleName(QStringLiteral("每次练习的首次答对率"));
    auto *missedTitle = new QLabel(QStringLiteral("答错最多的题"), one);
    m_missed = new QStandardItemModel(0, MissedColumnCount, this);
    m_missed->setHorizontalHeaderLabels({ QStringLiteral("标识"), QStringLiteral("题目"), QStringLiteral("答错/次数") });
    m_missedView = tableView(m_missed, "tblMissed", QStringLiteral("答错最多的题"), one);
    missedTitle->setBuddy(m_missedView);
    oneLayout->addWidget(m_student);
    oneLayout->addWidget(m_trend, 2);
    oneLayout->addWidget(missedTitle);
    oneLayout->addWidget(m_missedView, 1);
    middle->addWidget(one, 4);
    layout->addLayout(middle, 3);

    auto *whole = new QGroupBox(QStringLiteral("全班：每次练习的成绩分布（首次答对率，%）"), this);
    whole->setObjectName(QStringLiteral("grpClass"));
    auto *wholeLayout = new QHBoxLayout(whole);
    m_histogram = new SmallChart(SmallChart::Kind::Bars, whole);
    m_histogram->setObjectName(QStringLiteral("chtHistogram"));
    m_histogram->setAccessibleName(QStringLiteral("全班成绩分布"));
    m_histogram->setMinimumHeight(140);
    wholeLayout->addWidget(m_histogram);
    layout->addWidget(whole, 2);

    auto *bottom = new QHBoxLayout;
    m_class = new QLabel(this);
    m_class->setObjectName(QStringLiteral("lblSummary"));
    m_export = new QPushButton(QStringLiteral("导出"), this);
    m_export->setObjectName(QStringLiteral("btnExport"));
    bottom->addWidget(m_class, 1);
    bottom->addWidget(m_export);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    connect(m_period, &AnalysisPeriod::analyseRequested, this, &StudentAnalysisWindow::analyse);
    connect(m_export, &QPushButton::clicked, this, &StudentAnalysisWindow::exportShown);
    connect(m_studentView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showStudent(current); });
    connect(m_missedView, &QTableView::doubleClicked, this, &StudentAnalysisWindow::openQuestion);
}

StudentAnalysisWindow::~StudentAnalysisWindow() = default;

void StudentAnalysisWindow::setSubject(const QString &subject)
{
    m_subject = subject;
    setWindowTitle(QStringLiteral("学生分析 - ") + subject);
}

QString StudentAnalysisWindow::studentText() const
{
    return m_student->text();
}

void StudentAnalysisWindow::analyse()
{
    tk::guarded(this, [this] {
        tk::AnswerLog log(m_bank);
        m_report = an::analyse(log, m_period->selection(m_subject));
        m_students->removeRows(0, m_students->rowCount());
        // Names sort as the results window sorts them: in pinyin order.
        QList<int> byName;
        for (int i = 0; i < m_report.students.size(); ++i)
            byName << i;
        const QCollator collator{ QLocale(QLocale::Chinese, QLocale::China) };
        std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) {
            return collator.compare(m_report.students.at(a).student, m_report.students.at(b).student) < 0;
        });
        QList<int> rank(byName.size());
        for (int k = 0; k < byName.size(); ++k)
            rank[byName.at(k)] = k;
        for (int i = 0; i < m_report.students.size(); ++i) {
            const an::StudentRow &s = m_report.students.at(i);
            const QDateTime last = s.trend.isEmpty() ? QDateTime() : s.trend.last().started;
            QList<QStandardItem *> row{
                cell(s.student, rank.at(i)),
                cell(QString::number(s.exercises), s.exercises),
                cell(QString::number(s.questions), s.questions),
                cell(an::percentText(s.firstRight, s.questions),
                     s.questions ? double(s.firstRight) / s.questions : -1.0),
                cell(last.toString(QStringLiteral("yyyy-MM-dd HH:mm")), last),
            };
            row.first()->setData(i, indexRole);
            for (int c : { Exercises, Questions, FirstRight })
                row.at(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_students->appendRow(row);
        }
        m_studentView->sortByColumn(m_studentView->horizontalHeader()->sortIndicatorSection(),
                                    m_studentView->horizontalHeader()->sortIndicatorOrder());
        m_studentView->resizeColumnsToContents();

        QList<double> bars;
        for (const int n : m_report.histogram)
            bars << n;
        m_histogram->setValues(m_report.exercises ? bars : QList<double>(), histogramLabels());
        m_class->setText(m_report.exercises ? QStringLiteral("共 %1 名学生，%2 次练习")
                                                      .arg(m_report.students.size())
                                                      .arg(m_report.exercises)
                                            : QStringLiteral("答题记录中没有这个科目在这段时间里的练习。"));
        m_student->setText(QStringLiteral("请在左边选择一名学生。"));
        m_trend->setValues({});
        m_missed->removeRows(0, m_missed->rowCount());
        if (m_students->rowCount() > 0)
            m_studentView->setCurrentIndex(m_students->index(0, 0));
    });
}

void StudentAnalysisWindow::showStudent(const QModelIndex &index)
{
    tk::guarded(this, [&] {
        if (!index.isValid())
            return;
        const int i = m_students->item(index.row(), Student)->data(indexRole).toInt();
        if (i < 0 || i >= m_report.students.size())
            return;
        const an::StudentRow &s = m_report.students.at(i);
        m_student->setText(QStringLiteral("%1：%2 次练习，%3 题，首次答对率 %4")
                                   .arg(s.student)
                                   .arg(s.exercises)
                                   .arg(s.questions)
                                   .arg(an::percentText(s.firstRight, s.questions)));
        QList<double> values;
        QStringList labels;
        for (const an::TrendPoint &p : s.trend) {
            values << (p.questions ? 100.0 * p.firstRight / p.questions : 0);
            labels << p.started.toString(QStringLiteral("M/d"));
        }
        m_trend->setValues(values, labels);
        m_missed->removeRows(0, m_missed->rowCount());
        for (const an::MissedQuestion &m : s.missedMost) {
            const std::optional<tk::Question> q = m_bank.question(m_subject, m.question);
            QString text = q ? q->text.simplified() : QStringLiteral("（已删除）");
            QList<QStandardItem *> row{ cell(m.question, m.question), cell(text, text),
                                        cell(QStringLiteral("%1/%2").arg(m.missed).arg(m.asked), m.missed) };
            if (q) {
                QString hover = q->text;
                for (int k = 0; k < 4; ++k)
                    if (!tk::isEmptyOption(q->options[size_t(k)]))
                        hover += QStringLiteral("\n%1. %2").arg(QChar(u'A' + k)).arg(q->options[size_t(k)]);
                hover += QStringLiteral("\n标准答案: ") + q->answer;
                row.at(MissedId)->setToolTip(hover);
                row.at(MissedText)->setToolTip(hover);
            }
            m_missed->appendRow(row);
        }
        m_missedView->resizeColumnsToContents();
    });
}

void StudentAnalysisWindow::openQuestion(const QModelIndex &index)
{
    if (!index.isValid() || !m_opener)
        return;
    m_opener(m_missed->item(index.row(), MissedId)->text());
}

QByteArray StudentAnalysisWindow::shownAsCsv() const
{
    QStringList titles;
    for (int c = 0; c < ColumnCount; ++c)
        titles << title(c);
    return tableAsCsv(*m_students, titles);
}

void StudentAnalysisWindow::exportShown()
{
    tk::guarded(this, [this] {
        QString path = m_fileChooser
                ? m_fileChooser()
                : QFileDialog::getSaveFileName(this, QStringLiteral("导出学生分析"),
                                               QDir::home().filePath(QStringLiteral("学生分析.csv")),
                                               QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
        path = tk::exchange::withDefaultSuffix(path);
        if (path.isEmpty())
            return;
        tk::exchange::writeFile(path, shownAsCsv());
        tk::showMessage(this, QStringLiteral("已导出 %1 名学生的分析。").arg(m_students->rowCount()));
    });
}
