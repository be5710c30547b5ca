#include "resultswindow.h"
#include "ui_resultswindow.h"

#include "csvfile.h"
#include "dialogs.h"
#include "exchange.h"
#include "questionbank.h"
#include "titlebar.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// The results as the table shows them. The rows are kept in stored order;
// the shown rows are positions into them, sorted and filtered here rather
// than through a proxy, so that a million results sort and filter without
// an object or a variant per cell.
class ResultsTableModel : public QAbstractTableModel
{
public:
    enum Column { Name, Size, Right, Wrong, Accuracy, Time, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // ---- filling

    void beginFill()
    {
        beginResetModel();
        m_rows.clear();
        m_nameKeys.clear();
    }
    void add(const tk::StoredResult &r) { m_rows.push_back(Row{ r, accuracyOf(r) }); }
    void endFill()
    {
        arrange();
        endResetModel();
    }

    // ---- shown rows

    int storedCount() const { return int(m_rows.size()); }
    int shownCount() const { return int(m_shown.size()); }

    // A cell as shown, also as exported.
    QString text(int shownRow, int column) const
    {
        const Row &row = m_rows[std::size_t(m_shown[std::size_t(shownRow)])];
        switch (column) {
        case Name:
            return row.result.name;
        case Size:
            return row.result.countText(tk::StoredResult::Size);
        case Right:
            return row.result.countText(tk::StoredResult::Right);
        case Wrong:
            return row.result.countText(tk::StoredResult::Wrong);
        case Accuracy:
            return std::isnan(row.accuracy) ? QString() : percentText(row.result);
        case Time:
            return row.result.time;
        }
        return QString();
    }

    static QString title(int column)
    {
        static const char *const titles[] = { "姓名", "完成数量", "对题", "错题", "正确率", "完成时间" };
        return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QString();
    }

    void setFilter(const QString &text)
    {
        beginResetModel();
        m_filter = text;
        applyFilter();
        endResetModel();
    }

    // ---- QAbstractTableModel

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : shownCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= shownCount())
            return {};
        if (role == Qt::DisplayRole) {
            QString shown = text(index.row(), index.column());
            // A name with line breaks stays on its row.
            if (index.column() == Name && (shown.contains(u'\n') || shown.contains(u'\r'))) {
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("↵"));
                shown.replace(QLatin1Char('\r'), QStringLiteral("↵"));
                shown.replace(QLatin1Char('\n'), QStringLiteral("↵"));
            }
            return shown;
        }
        if (role == Qt::ToolTipRole && index.column() == Name)
            return text(index.row(), Name);
        if (role == Qt::TextAlignmentRole && index.column() != Name)
            return int(index.column() == Time ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return title(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // A column below 0 restores the stored order.
    void sort(int column, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        m_sortColumn = column;
        m_sortOrder = order;
        arrange();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    struct Row
    {
        tk::StoredResult result;
        double accuracy; // right choices among all choices; NaN when there were none
    };

    // Counts below zero or past a million million are no counts of choices.
    static constexpr qint64 largestCount = 1000000000000;

    static double accuracyOf(const tk::StoredResult &r)
    {
        if (!r.countTexts[1].isNull() || !r.countTexts[2].isNull())
            return std::nan("");
        const qint64 right = r.counts[1], wrong = r.counts[2];
        if (right < 0 || wrong < 0 || right > largestCount || wrong > largestCount
            || right + wrong == 0)
            return std::nan("");
        return double(right) / double(right + wrong);
    }

    // The accuracy in tenths of a per cent, a half rounded up, in whole
    // numbers: 33 of 80 is 41.3%, as a reader rounds 41.25, where the
    // nearest double of the quotient would decide by its last bit.
    static QString percentText(const tk::StoredResult &r)
    {
        const qint64 right = r.counts[1], choices = r.counts[1] + r.counts[2];
        const qint64 tenths = (right * 2000 + choices) / (2 * choices);
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10)
                + QLatin1Char('%');
    }

    // The sorted order of every row, then the shown rows from it. Rows that
    // tie keep their stored order.
    void arrange()
    {
        m_order.resize(m_rows.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = int(i);
        if (m_sortColumn >= 0) {
            const bool descending = m_sortOrder == Qt::DescendingOrder;
            auto sortBy = [&](auto less) {
                std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                    return descending ? less(b, a) : less(a, b);
                });
            };
            switch (m_sortColumn) {
            case Name:
                makeNameKeys();
                sortBy([this](int a, int b) {
                    return m_nameKeys[std::size_t(a)].compare(m_nameKeys[std::size_t(b)]) < 0;
                });
                break;
            case Size:
            case Right:
            case Wrong: {
                const std::size_t c = std::size_t(m_sortColumn - Size);
                // Whole numbers by value; any other stored value after them, by its text.
                sortBy([this, c](int a, int b) {
                    const tk::StoredResult &x = m_rows[std::size_t(a)].result;
                    const tk::StoredResult &y = m_rows[std::size_t(b)].result;
                    const bool xOdd = !x.countTexts[c].isNull(), yOdd = !y.countTexts[c].isNull();
                    if (xOdd != yOdd)
                        return yOdd;
                    return xOdd ? x.countTexts[c] < y.countTexts[c] : x.counts[c] < y.counts[c];
                });
                break;
            }
            case Accuracy:
                // No accuracy (no choices) first, then by value.
                sortBy([this](int a, int b) {
                    const double x = m_rows[std::size_t(a)].accuracy;
                    const double y = m_rows[std::size_t(b)].accuracy;
                    if (std::isnan(x) || std::isnan(y))
                        return std::isnan(x) && !std::isnan(y);
                    return x < y;
                });
                break;
            case Time:
                sortBy([this](int a, int b) {
                    return m_rows[std::size_t(a)].result.time < m_rows[std::size_t(b)].result.time;
                });
                break;
            default:
                break;
            }
        }
        applyFilter();
    }

    void applyFilter()
    {
        if (m_filter.isEmpty()) {
            m_shown = m_order;
            return;
        }
        m_shown.clear();
        for (const int i : m_order)
            if (m_rows[std::size_t(i)].result.name.contains(m_filter, Qt::CaseInsensitive))
                m_shown.push_back(i);
    }

    // Names sort as a Chinese reader expects (by pinyin, numbers by value);
    // each name's key is made once per filling, on the first sort by name.
    void makeNameKeys()
    {
        if (m_nameKeys.size() == m_rows.size())
            return;
        QCollator collator{ QLocale(QLocale::Chinese, QLocale::China) };
        collator.setNumericMode(true);
        m_nameKeys.clear();
        m_nameKeys.reserve(m_rows.size());
        for (const Row &r : m_rows)
            m_nameKeys.push_back(collator.sortKey(r.result.name));
    }

    std::vector<Row> m_rows;
    std::vector<int> m_order;
    std::vector<int> m_shown;
    std::vector<QCollatorSortKey> m_nameKeys;
    QString m_filter;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

ResultsWindow::ResultsWindow(tk::QuestionBank &bank, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ResultsWindow>()), m_bank(bank)
{
    ui->setupUi(this);
    setWindowFlags(closableTitleBar(Qt::Window));

    m_model = new ResultsTableModel(this);
    QTableView *table = ui->tblResults;
    table->setModel(m_model);
    // Stored order until a column's title is clicked.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(ResultsTableModel::Name, QHeaderView::Interactive);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->verticalHeader()->hide();
    const int digits = table->fontMetrics().horizontalAdvance(QStringLiteral("完成数量")) + 24;
    table->setColumnWidth(ResultsTableModel::Name, digits * 2);
    for (int c = ResultsTableModel::Size; c < ResultsTableModel::Time; ++c)
        table->setColumnWidth(c, digits);

    connect(ui->edtFilter, &QLineEdit::textChanged, this, &ResultsWindow::filterByName);
    connect(ui->btnExport, &QPushButton::clicked, this, &ResultsWindow::exportShown);
    connect(ui->btnClear, &QPushButton::clicked, this, &ResultsWindow::clearAll);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &ResultsWindow::refresh);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultsWindow::showCount);
    showCount();
}

ResultsWindow::~ResultsWindow() = default;

const QAbstractItemModel *ResultsWindow::table() const
{
    return m_model;
}

int ResultsWindow::shownCount() const
{
    return m_model->shownCount();
}

int ResultsWindow::storedCount() const
{
    return m_model->storedCount();
}

void ResultsWindow::reload()
{
    m_model->beginFill();
    try {
        m_bank.readResults([this](const tk::StoredResult &r) { m_model->add(r); });
    } catch (...) {
        m_model->endFill();
        throw;
    }
    m_model->endFill();
}

void ResultsWindow::showCount()
{
    const int shown = shownCount(), stored = storedCount();
    ui->lblCount->setText(shown == stored
                                  ? QStringLiteral("共 %1 条成绩").arg(stored)
                                  : QStringLiteral("显示 %1 条，共 %2 条成绩").arg(shown).arg(stored));
}

void ResultsWindow::filterByName(const QString &text)
{
    tk::guarded(this, [&] { m_model->setFilter(text); });
}

void ResultsWindow::refresh()
{
    tk::guarded(this, [this] { reload(); });
}

QByteArray ResultsWindow::shownAsCsv() const
{
    tk::CsvWriter out;
    const int rows = shownCount();
    out.reserve(qsizetype(rows) * 48 + 64);
    for (int c = 0; c < ResultsTableModel::ColumnCount; ++c)
        out.field(ResultsTableModel::title(c));
    out.endRecord();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < ResultsTableModel::ColumnCount; ++c)
            out.field(m_model->text(r, c));
        out.endRecord();
    }
    return out.bytes();
}

QString ResultsWindow::chooseFile()
{
    if (m_fileChooser)
        return m_fileChooser();
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出成绩"),
                                        QDir::home().filePath(QStringLiteral("成绩.csv")),
                                        QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
}

void ResultsWindow::exportShown()
{
    tk::guarded(this, [this] {
        const QString path = tk::exchange::withDefaultSuffix(chooseFile());
        if (path.isEmpty())
            return;
        tk::exchange::writeFile(path, shownAsCsv());
        tk::showMessage(this, QStringLiteral("已导出 %1 条成绩。").arg(shownCount()));
    });
}

void ResultsWindow::clearAll()
{
    tk::guarded(this, [this] {
        const qint64 count = m_bank.resultCount();
        if (count == 0) {
            tk::showMessage(this, QStringLiteral("没有成绩可以清空。"));
            reload();
            return;
        }
        if (!tk::askYesNo(this, QStringLiteral("确定要清空全部 %1 条成绩吗？清空后不能恢复。").arg(count)))
            return;
        m_bank.clearResults();
        reload();
    });
}
