#include "resultswindow.h"
#include "ui_resultswindow.h"

#include "dialogs.h"
#include "files/csvfile.h"
#include "files/exchange.h"
#include "files/xlsxwriter.h"
#include "programstart.h"
#include "store/questionbank.h"
#include "titlebar.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// The results as the table shows them. The rows are kept as the bank read
// them; the shown rows are positions into them, sorted and filtered here
// rather than through a proxy, so that a million results sort and filter
// without an object or a variant per cell. What depends on a name only (its
// place in the sort, whether the filter takes it) is worked out once per
// distinct name.
class ResultsTableModel : public QAbstractTableModel
{
public:
    // The columns exported are those before ColumnCount; the login that
    // stored each result follows them when the bank records it.
    enum Column { Name, Size, Right, Wrong, Accuracy, Time, ColumnCount, StoredBy = ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // ---- filling

    // Reads every stored result again; the filter and the sort order stay.
    void fill(tk::QuestionBank &bank)
    {
        // The reset opens before the read, so no view uses old positions while the rows change.
        // The name ranks are dropped here because rankNames() detects stale ranks by their number
        // alone, and a new set of names can have the same size.
        beginResetModel();
        m_nameRanks.clear();
        try {
            bank.readResults(m_results);
        } catch (...) {
            // A failed read may leave fewer rows than the old positions refer to. Rebuilding the
            // order from whatever m_results now holds keeps text() within range, and the reset has
            // to be closed before the error travels on.
            arrange();
            endResetModel();
            throw;
        }
        arrange();
        endResetModel();
    }

    // ---- shown rows

    int storedCount() const { return int(m_results.size()); }
    int shownCount() const { return int(m_shown.size()); }
    bool recordsStoredBy() const { return m_results.recordsStoredBy; }
    // Which stored result a shown row is, for deleting it.
    qint64 key(int shownRow) const { return m_results.key(m_shown[std::size_t(shownRow)]); }

    // A cell as shown, also as exported.
    QString text(int shownRow, int column) const
    {
        const qsizetype row = m_shown[std::size_t(shownRow)];
        switch (column) {
        case Name:
            return m_results.name(row);
        case Size:
            return m_results.countText(row, tk::StoredResults::Size);
        case Right:
            return m_results.countText(row, tk::StoredResults::Right);
        case Wrong:
            return m_results.countText(row, tk::StoredResults::Wrong);
        case Accuracy:
            return percentText(row);
        case Time:
            return m_results.time(row);
        case StoredBy:
            return m_results.storedBy(row);
        }
        return QString();
    }

    static QString title(int column)
    {
        static const char *const titles[] = { "姓名", "完成数量", "对题", "错题", "正确率", "完成时间", "存入者" };
        return column >= 0 && column <= StoredBy ? QString::fromUtf8(titles[column]) : QString();
    }

    // Reuses the order already in m_order, so typing in the filter box never sorts again.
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
        return parent.isValid() ? 0 : ColumnCount + (recordsStoredBy() ? 1 : 0);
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
        if (role == Qt::TextAlignmentRole && index.column() != Name && index.column() != StoredBy)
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
        // A layout change is enough, since sorting neither adds nor removes shown rows; the count
        // label, which follows resets, stays correct.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        m_sortColumn = column;
        m_sortOrder = order;
        arrange();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    // Counts below zero or past a million million are no counts of choices.
    static constexpr qint64 largestCount = 1000000000000;

    // Right choices among all choices; none when there were no choices or
    // the counts are no whole numbers.
    std::optional<std::pair<qint64, qint64>> choices(qsizetype row) const
    {
        using C = tk::StoredResults::Count;
        if (!m_results.isNumber(row, C::Right) || !m_results.isNumber(row, C::Wrong))
            return std::nullopt;
        const qint64 right = m_results.count(row, C::Right);
        const qint64 wrong = m_results.count(row, C::Wrong);
        // The upper limit keeps percentText() far from overflow: 1000000000000 * 2000 is 2 *
        // 10^15, while a qint64 holds about 9.2 * 10^18. Refusing a sum of zero protects both
        // divisions that use the result.
        if (right < 0 || wrong < 0 || right > largestCount || wrong > largestCount
            || right + wrong == 0)
            return std::nullopt;
        return std::make_pair(right, right + wrong);
    }

    // Used for sorting only; the text comes from percentText(). NaN stands for a row without an
    // accuracy, and the comparison in arrange() handles it separately.
    double accuracy(qsizetype row) const
    {
        const auto c = choices(row);
        return c ? double(c->first) / double(c->second) : std::nan("");
    }

    // The accuracy in tenths of a per cent, a half rounded up, in whole
    // numbers: 23 of 80 is 28.8%, as a reader rounds 28.75, where the
    // nearest double of the quotient would give 28.7.
    QString percentText(qsizetype row) const
    {
        const auto c = choices(row);
        if (!c)
            return QString();
        // Adding half the divisor before dividing does the rounding. For 23 of 80: (46000 + 80) /
        // 160 = 288, shown as 28.8%. For 2 of 3: (4000 + 3) / 6 = 667, shown as 66.7%. A result
        // just short of full can round up: 1999 of 2000 gives 1000, shown as 100.0%.
        const qint64 tenths = (c->first * 2000 + c->second) / (2 * c->second);
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10)
                + QLatin1Char('%');
    }

    // The sorted order of every row, then the shown rows from it. Rows that
    // tie keep their stored order.
    void arrange()
    {
        m_order.resize(m_results.rows.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = qint32(i);
        if (m_sortColumn >= 0) {
            const bool descending = m_sortOrder == Qt::DescendingOrder;
            auto sortBy = [&](auto less) {
                std::stable_sort(m_order.begin(), m_order.end(), [&](qint32 a, qint32 b) {
                    return descending ? less(b, a) : less(a, b);
                });
            };
            const auto &rows = m_results.rows;
            switch (m_sortColumn) {
            case Name:
                rankNames();
                sortBy([&](qint32 a, qint32 b) {
                    return m_nameRanks[std::size_t(rows[std::size_t(a)].name)]
                            < m_nameRanks[std::size_t(rows[std::size_t(b)].name)];
                });
                break;
            case Size:
            case Right:
            case Wrong: {
                const auto c = tk::StoredResults::Count(m_sortColumn - Size);
                // Whole numbers by value; any other stored value after them, by its text.
                if (m_results.oddCounts.isEmpty()) {
                    sortBy([&](qint32 a, qint32 b) {
                        return rows[std::size_t(a)].counts[c] < rows[std::size_t(b)].counts[c];
                    });
                    break;
                }
                sortBy([&](qint32 a, qint32 b) {
                    const bool aOdd = !m_results.isNumber(a, c), bOdd = !m_results.isNumber(b, c);
                    if (aOdd != bOdd)
                        return bOdd;
                    return aOdd ? m_results.countText(a, c) < m_results.countText(b, c)
                                : rows[std::size_t(a)].counts[c] < rows[std::size_t(b)].counts[c];
                });
                break;
            }
            case Accuracy: {
                // No accuracy (no choices) first, then by value.
                std::vector<double> values(rows.size());
                for (std::size_t i = 0; i < values.size(); ++i)
                    values[i] = accuracy(qsizetype(i));
                sortBy([&](qint32 a, qint32 b) {
                    const double x = values[std::size_t(a)], y = values[std::size_t(b)];
                    if (std::isnan(x) || std::isnan(y))
                        return std::isnan(x) && !std::isnan(y);
                    return x < y;
                });
                break;
            }
            case Time:
                sortBy([&](qint32 a, qint32 b) { return m_results.time(a) < m_results.time(b); });
                break;
            case StoredBy:
                sortBy([&](qint32 a, qint32 b) { return m_results.storedBy(a) < m_results.storedBy(b); });
                break;
            default:
                break;
            }
        }
        applyFilter();
    }

    // Walks m_order, so the shown rows keep the current sort. With the order 2, 0, 1 and a filter
    // that refuses the name of row 0, the shown rows are 2, 1.
    void applyFilter()
    {
        if (m_filter.isEmpty()) {
            m_shown = m_order;
            return;
        }
        // Whether the filter takes a name is asked once per distinct text.
        std::vector<char> takes(std::size_t(m_results.texts.size()), 0);
        for (qsizetype i = 0; i < m_results.texts.size(); ++i)
            takes[std::size_t(i)] = m_results.texts.at(i).contains(m_filter, Qt::CaseInsensitive);
        m_shown.clear();
        for (const qint32 i : m_order)
            if (takes[std::size_t(m_results.rows[std::size_t(i)].name)])
                m_shown.push_back(i);
    }

    // Each distinct text's place among all of them in the order a Chinese
    // reader expects (by pinyin, numbers by value); made once per filling,
    // on the first sort by name.
    void rankNames()
    {
        const qsizetype n = m_results.texts.size();
        // Equal sizes mean the ranks are current; this holds because fill() empties them before it
        // reads new texts.
        if (qsizetype(m_nameRanks.size()) == n)
            return;
        QCollator collator{ QLocale(QLocale::Chinese, QLocale::China) };
        // Compares digit runs by value, so a name ending in 2 sorts before the same name ending in
        // 10.
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(std::size_t(n));
        for (const QString &t : m_results.texts)
            keys.push_back(collator.sortKey(t));
        std::vector<qint32> byKey(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < byKey.size(); ++i)
            byKey[i] = qint32(i);
        std::sort(byKey.begin(), byKey.end(), [&](qint32 a, qint32 b) {
            return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
        });
        m_nameRanks.assign(std::size_t(n), 0);
        qint32 rank = 0;
        for (std::size_t i = 0; i < byKey.size(); ++i) {
            // Names the collator considers equal share a rank, so their rows tie and keep the
            // stored order. Sorted keys A, B, B, C get the ranks 0, 1, 1, 2.
            if (i > 0 && keys[std::size_t(byKey[i - 1])].compare(keys[std::size_t(byKey[i])]) != 0)
                ++rank;
            m_nameRanks[std::size_t(byKey[i])] = rank;
        }
    }

    tk::StoredResults m_results;
    // Positions of all rows in sorted order, unfiltered, so that a new filter can start from it.
    std::vector<qint32> m_order;
    std::vector<qint32> m_shown;
    std::vector<qint32> m_nameRanks; // by position in m_results.texts
    QString m_filter;
    // Any value below 0 means the stored order.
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
    connect(ui->btnDelete, &QPushButton::clicked, this, &ResultsWindow::deleteSelected);
    // Deleting needs rows chosen; a new reading chooses none.
    ui->btnDelete->setEnabled(false);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ui->btnDelete->setEnabled(ui->tblResults->selectionModel()->hasSelection()); });
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { ui->btnDelete->setEnabled(ui->tblResults->selectionModel()->hasSelection()); });
    connect(ui->btnRefresh, &QPushButton::clicked, this, &ResultsWindow::refresh);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultsWindow::showCount);
    showCount();
}

// Defined here, where ui_resultswindow.h is included, because deleting the Ui object needs its
// complete type.
ResultsWindow::~ResultsWindow() = default;

// Handed out as the base type, since ResultsTableModel is known only in this source file.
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

// A read error passes through to the caller; refresh() and clearAll() call this inside
// tk::guarded.
void ResultsWindow::reload()
{
    m_model->fill(m_bank);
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

// Exports what the table shows, in its current sort and filter, under a title record. Names come
// from text(), so they keep their real line breaks instead of the marks on screen.
QByteArray ResultsWindow::shownAsCsv() const
{
    tk::CsvWriter out;
    const int rows = shownCount();
    // A rough guess of 48 bytes a row, to limit regrowth. Widening before the multiplication
    // matters: as an int it would overflow from about 45 million rows.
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

QByteArray ResultsWindow::shownAsWorkbook() const
{
    // The columns as resultColumns() types them, in the table's order.
    QList<tk::files::TableColumn> columns = tk::files::resultColumns();
    for (int c = 0; c < ResultsTableModel::ColumnCount && c < columns.size(); ++c)
        columns[c].title = ResultsTableModel::title(c);
    return tk::files::tableWorkbook(QStringLiteral("成绩"), columns, shownCount(),
                                    [this](int row, int column) { return m_model->text(row, column); });
}

namespace {

const QString csvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString workbookFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

} // namespace

ResultsWindow::FileChoice ResultsWindow::chooseFile()
{
    if (m_fileChooser)
        return m_fileChooser();
    QString filter = csvFilter;
    const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("导出成绩"), QDir::home().filePath(QStringLiteral("成绩.csv")),
            QStringList{ csvFilter, workbookFilter, QStringLiteral("所有文件 (*)") }.join(QStringLiteral(";;")),
            &filter);
    return { path, filter == workbookFilter ? FileType::Workbook : FileType::Csv };
}

void ResultsWindow::exportShown()
{
    tk::guarded(this, [this] {
        const FileChoice choice = chooseFile();
        if (choice.path.isEmpty())
            return;
        // A name typed as .xlsx is a workbook whatever type was chosen; a
        // name without an extension gets the type's.
        const QString suffix = QFileInfo(choice.path).suffix().toLower();
        const bool workbook = suffix == u"xlsx" || (choice.type == FileType::Workbook && suffix != u"csv");
        QString path = choice.path;
        if (suffix.isEmpty())
            path += workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
        tk::exchange::writeFile(path, workbook ? shownAsWorkbook() : shownAsCsv());
        tk::showMessage(this, QStringLiteral("已导出 %1 条成绩。").arg(shownCount()));
    });
}

void ResultsWindow::deleteSelected()
{
    tk::guarded(this, [this] {
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("删除成绩")))
            return;
        QList<qint64> keys;
        for (const QModelIndex &row : ui->tblResults->selectionModel()->selectedRows())
            keys << m_model->key(row.row());
        if (keys.isEmpty())
            return;
        if (!tk::askYesNo(this, QStringLiteral("确定要删除所选的 %1 条成绩吗？删除后不能恢复。").arg(keys.size())))
            return;
        // Each its own statement: one already deleted meanwhile (by another
        // teacher) is no failure; the rest go all the same.
        try {
            for (const qint64 key : keys)
                m_bank.deleteResult(key);
        } catch (...) {
            reload();
            throw;
        }
        reload();
    });
}

void ResultsWindow::clearAll()
{
    tk::guarded(this, [this] {
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("清空成绩")))
            return;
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
