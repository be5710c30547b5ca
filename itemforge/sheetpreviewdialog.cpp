/*
 * Lets the user look at a table file before its import and say what each column holds. The
 * constructor opens the bytes as a source; readFirstRows copies rows into m_rows and rebuilds the
 * role boxes, startMapping picks a mapping, and showMapping puts it into the widgets and ends in
 * showSample, which runs the rows through mapRow. Each later choice changes its piece of state and
 * enters this chain again at the step it affects. m_mapping holds the truth and the widgets mirror
 * it, so code that sets them once the slots are connected blocks their signals.
 */
#include "sheetpreviewdialog.h"
#include "ui_sheetpreviewdialog.h"

#include "dialogs.h"
#include "files/textsheet.h"
#include "questionkind.h"
#include "textrules.h"
#include "titlebar.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <array>

using namespace tk::files;

namespace {

// How much of a cell the tables show: one line, cut short; the tooltip
// holds more.
constexpr int cellShown = 120;
constexpr int cellTooltip = 1000;

struct RoleChoice
{
    ColumnRole role;
    const char *text;
};

// The order the boxes list the uses in.
const std::array<RoleChoice, 9> roleChoices{ {
        { ColumnRole::NotUsed, "不导入" },
        { ColumnRole::Identifier, "标识" },
        { ColumnRole::Text, "题目" },
        { ColumnRole::A, "A" },
        { ColumnRole::B, "B" },
        { ColumnRole::C, "C" },
        { ColumnRole::D, "D" },
        { ColumnRole::Answer, "标准答案" },
        // A fifth or later option: a row that fills it is not imported.
        { ColumnRole::ExtraOption, "第五个以后的选项" },
} };

// The result is also the index in a role box, because the boxes are filled from roleChoices in
// order: Answer gives 7. A role that is not in the list falls back to 0, the entry for NotUsed.
int choiceOf(ColumnRole role)
{
    for (int i = 0; i < int(roleChoices.size()); ++i)
        if (roleChoices[i].role == role)
            return i;
    return 0;
}

// The separator box is filled in this order and reopenText indexes the array with the box's
// current index, so entries may be added or moved here but not in the box alone.
const struct
{
    QChar separator;
    const char *text;
} separators[] = {
    { QChar(u','), "逗号 ," },
    { QChar(u';'), "分号 ;" },
    { QChar(u'\t'), "制表符" },
    { QChar(u'|'), "竖线 |" },
};

// Indexed by the encoding box's current index in the same way as separators.
const TextEncoding encodings[] = { TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                   TextEncoding::Legacy };

} // namespace

// ------------------------------------------------------------ the first rows

// The sheet's first rows as they stand: its row numbers down the side, its
// column letters along the top; the header row in bold, the rows above it
// greyed (they are not imported).
class SheetRowsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps the pointer and copies nothing, so the list must outlive it, and refilling
    // the list calls for another show before the view asks for data again. readFirstRows reaches
    // this through buildRoleBoxes after it has refilled m_rows.
    void show(const QList<SheetRow> *rows, int columns, int headerRow)
    {
        beginResetModel();
        m_rows = rows;
        m_columns = columns;
        m_headerRow = headerRow;
        endResetModel();
    }
    // Moving the header changes only fonts and colours, so a dataChanged over the whole table is
    // enough. A model reset would also drop the view's selection and current cell.
    void setHeaderRow(int headerRow)
    {
        m_headerRow = headerRow;
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), { Qt::FontRole, Qt::ForegroundRole });
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_rows)
            return {};
        const SheetRow &row = m_rows->at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return tk::oneLine(row.text(index.column()), cellShown);
        // A tooltip is given only where the cell hides something: a text over 120 characters or
        // one with line breaks, which the single line cannot show. A text of 1500 characters is
        // cut to its first 1000.
        case Qt::ToolTipRole: {
            const QString text = row.text(index.column());
            return text.size() > cellShown || text.contains(u'\n') || text.contains(u'\r')
                    ? QVariant(text.left(cellTooltip))
                    : QVariant();
        }
        case Qt::FontRole:
            // Compared by the sheet's own row number, not by the position in the list. With
            // m_headerRow 3 the row numbered 3 is bold and the rows with smaller numbers are
            // greyed below.
            if (row.number == m_headerRow) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            if (row.number < m_headerRow)
                return QPalette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return columnLetters(section);
        // The side shows the number stored in the row, so gaps in the numbering stay visible.
        if (m_rows && section >= 0 && section < m_rows->size())
            return m_rows->at(section).number;
        return {};
    }

private:
    const QList<SheetRow> *m_rows = nullptr;
    int m_columns = 0;
    int m_headerRow = 0;
};

// ------------------------------------------------------------ what they become

// Each row after the header as the import takes it: the question's values
// (an identifier to be numbered shown as the number it will get, or as
// numbered on), or why the row is not imported.
class SheetSampleModel : public QAbstractTableModel
{
public:
    // The order matters beyond the display: titles in headerData follows it, and data computes
    // indexes into Entry::values from it. Kind sits between Answer and A but has no slot in
    // values, since it is worked out on demand.
    enum Column { Row, Identifier, Text, Answer, Kind, A, B, C, D, Note, ColumnCount };

    // One line of the sample. For a skipped row showSample fills only the row number and the note
    // with the reason, and the values stay empty.
    struct Entry
    {
        int row = 0;
        QString values[7]; // identifier, text, answer, A, B, C, D
        QString note;
        bool skipped = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void show(QList<Entry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const QList<Entry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Entry &e = m_entries.at(index.row());
        const int c = index.column();
        // Columns before Kind are one ahead of their slot in values, columns after it two ahead:
        // Answer is column 3 and reads values[2], A is column 5 and reads values[3], D is column 8
        // and reads values[6]. Row, Note and Kind must be tested first, as they have no slot.
        const QString text = c == Row ? QString::number(e.row)
                : c == Note               ? e.note
                : c == Kind               ? kind(e)
                : c < Kind                ? e.values[c - Identifier]
                                          : e.values[c - Identifier - 1];
        switch (role) {
        case Qt::DisplayRole:
            return tk::oneLine(text, cellShown);
        case Qt::ToolTipRole:
            return text.size() > cellShown ? QVariant(text.left(cellTooltip)) : QVariant();
        case Qt::ForegroundRole:
            if (e.skipped)
                return QPalette().brush(QPalette::Disabled, QPalette::Text);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char *const titles[] = { "行", "标识", "题目", "标准答案", "题型", "A", "B", "C", "D", "说明" };
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
    }

private:
    // The kind the question will be, by the one rule (tk::answerKey).
    static QString kind(const Entry &e)
    {
        // A skipped row has no values to judge a kind by, so its cell stays blank.
        if (e.skipped)
            return {};
        return tk::kindName(tk::answerKey(e.values[2], e.values[3], e.values[4], e.values[5], e.values[6]).kind);
    }

    QList<Entry> m_entries;
};

// ------------------------------------------------------------- the role boxes

// The strip above the first rows' table with a box over each column that
// says what the column holds. The boxes follow the columns as they scroll
// and change width; they are ordinary controls of the dialog (a screen
// reader finds them among its controls, which it would not inside the
// table).
class RoleStrip : public QWidget
{
public:
    // Column widths and scrolling are announced by signals, but a change in the viewport's own
    // size or position arrives only as an event, hence the event filter beside the two
    // connections.
    RoleStrip(QTableView *table, QWidget *parent) : QWidget(parent), m_table(table), m_clip(new QWidget(this))
    {
        setObjectName(QStringLiteral("pnlRoles"));
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, &RoleStrip::place);
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &RoleStrip::place);
        table->viewport()->installEventFilter(this);
    }

    // Reparenting hands the boxes to m_clip, but boxes set earlier are not deleted here; the
    // caller does that. setParent also hides a widget, so each box is shown again at the end,
    // after place has given it its position. An empty list shrinks the strip to height 0.
    void setBoxes(const QList<QComboBox *> &boxes)
    {
        m_boxes = boxes;
        for (QComboBox *box : boxes)
            box->setParent(m_clip);
        setFixedHeight(boxes.isEmpty() ? 0 : boxes.first()->sizeHint().height() + 2 * margin);
        place();
        for (QComboBox *box : boxes)
            box->show();
    }

    void place()
    {
        // The clip stands over the table's cells, so that a box scrolled
        // past either end is cut off there.
        const QWidget *cells = m_table->viewport();
        // Neither widget contains the other, so both origins are taken in the window's
        // coordinates; their difference is where the cells begin as seen from the strip, to the
        // right of the row numbers.
        const QPoint at = cells->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
        m_clip->setGeometry(at.x(), 0, cells->width(), height());
        const QHeaderView *header = m_table->horizontalHeader();
        // The number of boxes and of header sections can differ while the columns are being
        // rebuilt, so both bound the loop. A section at 100 that is 80 wide gets a box at 102 that
        // is 76 wide; a section narrower than the two margins gets width 0, not a negative one.
        for (int i = 0; i < m_boxes.size() && i < header->count(); ++i)
            m_boxes[i]->setGeometry(header->sectionViewportPosition(i) + margin, margin,
                                    std::max(header->sectionSize(i) - 2 * margin, 0), height() - 2 * margin);
    }

protected:
    // Only listens: the event is passed on, so the table still handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            place();
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static constexpr int margin = 2;
    QTableView *m_table;
    QWidget *m_clip;
    QList<QComboBox *> m_boxes;
};

// ------------------------------------------------------------------ the dialog

SheetPreviewDialog::SheetPreviewDialog(const QString &path, QByteArray bytes, SheetFormat format,
                                       qint64 largestIdentifier,
                                       const std::optional<tk::RememberedMapping> &remembered, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::SheetPreviewDialog>()),
      m_path(path),
      m_format(format),
      m_largest(largestIdentifier),
      m_remembered(remembered)
{
    ui->setupUi(this);
    setWindowFlags(closableTitleBar(Qt::Dialog));

    m_rowsModel = new SheetRowsModel(this);
    m_sampleModel = new SheetSampleModel(this);
    m_strip = new RoleStrip(ui->tblRows, this);
    ui->layRows->insertWidget(0, m_strip);
    ui->layMain->setStretchFactor(ui->layRows, 3);
    ui->layMain->setStretchFactor(ui->tblSample, 2);
    ui->tblRows->setModel(m_rowsModel);
    ui->tblSample->setModel(m_sampleModel);
    for (QTableView *table : { ui->tblRows, ui->tblSample }) {
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    }
    ui->tblSample->verticalHeader()->hide();
    ui->tblSample->horizontalHeader()->setStretchLastSection(true);
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("标准答案")) + 24;
    ui->tblSample->setColumnWidth(SheetSampleModel::Row, wide * 2 / 3);
    ui->tblSample->setColumnWidth(SheetSampleModel::Identifier, wide * 3 / 2);
    ui->tblSample->setColumnWidth(SheetSampleModel::Text, wide * 3);
    // Answer up to D share one width. Note is left out because it is the last section, which
    // stretches over the remaining room.
    for (int c = SheetSampleModel::Answer; c < SheetSampleModel::Note; ++c)
        ui->tblSample->setColumnWidth(c, wide);

    const QFileInfo file(path);
    const bool text = format == SheetFormat::Text;
    // The file in the title too, so that the window says what it imports.
    setWindowTitle(QStringLiteral("导入表格 - %1").arg(file.fileName()));

    ui->lblSheet->setVisible(!text);
    ui->cbbSheet->setVisible(!text);
    ui->lblSeparator->setVisible(text);
    ui->cbbSeparator->setVisible(text);
    ui->lblEncoding->setVisible(text);
    ui->cbbEncoding->setVisible(text);
    for (const auto &s : separators)
        ui->cbbSeparator->addItem(QString::fromUtf8(s.text), QString(s.separator));
    for (TextEncoding e : encodings)
        ui->cbbEncoding->addItem(textEncodingName(e), int(e));

    if (text) {
        // The bytes are stored before the source is opened on them, because reopenText decodes the
        // same bytes again whenever the separator or encoding changes.
        m_bytes = std::move(bytes);
        m_source = openSheetBytes(m_bytes, format, file.fileName());
    } else {
        // A workbook's source keeps what it needs of the bytes.
        m_source = openSheetBytes(bytes, format, file.fileName());
    }
    m_sheets = m_source->sheets();
    // Sheet 0 remains the choice when every sheet is hidden. Hidden sheets stay in the box with a
    // mark, so the user can still pick one.
    m_sheet = 0;
    for (int i = 0; i < m_sheets.size(); ++i) {
        const SheetInfo &s = m_sheets.at(i);
        ui->cbbSheet->addItem(s.hidden ? QStringLiteral("%1（隐藏）").arg(s.name) : s.name);
    }
    // The first sheet the workbook shows.
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (!m_sheets.at(i).hidden) {
            m_sheet = i;
            break;
        }
    }
    ui->cbbSheet->setCurrentIndex(m_sheet);
    ui->cbbSheet->setEnabled(m_sheets.size() > 1);

    // The rows must be there before startMapping, which looks for the header in them, and the role
    // boxes must exist before it shows the mapping in them.
    readFirstRows();
    startMapping();

    // Connected only after the boxes are filled and the first sheet is read; otherwise each
    // addItem or setCurrentIndex above could run a slot and read the file again.
    connect(ui->cbbSheet, &QComboBox::currentIndexChanged, this, &SheetPreviewDialog::chooseSheet);
    connect(ui->spnHeaderRow, &QSpinBox::valueChanged, this, &SheetPreviewDialog::chooseHeaderRow);
    connect(ui->cbbSeparator, &QComboBox::currentIndexChanged, this, &SheetPreviewDialog::chooseSeparator);
    connect(ui->cbbEncoding, &QComboBox::currentIndexChanged, this, &SheetPreviewDialog::chooseEncoding);
    connect(ui->btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only declares Ui::SheetPreviewDialog, and the unique_ptr needs
// the complete type to delete it.
SheetPreviewDialog::~SheetPreviewDialog() = default;

tk::RememberedMapping SheetPreviewDialog::toRemember() const
{
    return { m_mapping, tk::headerNames(m_rows, m_mapping.headerRow) };
}

// ------------------------------------------------------------------ reading

void SheetPreviewDialog::reopenText()
{
    // Text files only, as only they keep their bytes in m_bytes. The column uses chosen so far are
    // given up, since another separator or encoding can change both the columns and the header's
    // texts.
    TextOptions options;
    // The box already shows the encoding the text was last read with, so a change of separator
    // alone keeps it. An index of -1, for no current entry, is raised to 0.
    options.encoding = encodings[std::max(ui->cbbEncoding->currentIndex(), 0)];
    if (m_separatorChosen)
        options.separator = separators[std::max(ui->cbbSeparator->currentIndex(), 0)].separator;
    // m_source is replaced only once the new source has been opened, so an exception leaves the
    // former one in place.
    m_source = openSheetBytes(m_bytes, m_format, QFileInfo(m_path).fileName(), options);
    m_sheets = m_source->sheets();
    readFirstRows();
    startMapping();
}

// Reads the current sheet afresh and refreshes what depends on the rows. A tk::Error thrown while
// reading does not leave this method: it is kept in m_readError, shown among the notes and used by
// showSample to disable the import. Callers run startMapping next, because the new role boxes
// still stand on their first entry.
void SheetPreviewDialog::readFirstRows()
{
    m_rows.clear();
    m_readEnd = {};
    m_readError.clear();
    try {
        // The row is appended before the count is tested, so the callback returns true up to the
        // 99th row and false with the 100th, which is kept too. If reading throws, m_readEnd stays
        // empty but the rows already appended remain and are shown.
        m_readEnd = m_source->readRows(m_sheet, [this](const SheetRow &row) {
            m_rows.append(row);
            return m_rows.size() < shownRows;
        });
    } catch (const tk::Error &e) {
        m_readError = e.message();
    }
    // The widest row decides the number of columns, since rows can differ in length; shorter ones
    // are not padded here.
    m_columns = 0;
    for (const SheetRow &row : std::as_const(m_rows))
        m_columns = std::max(m_columns, row.columnCount());
    m_columns = std::min(m_columns, int(shownColumns));

    QString where = QDir::toNativeSeparators(m_path);
    QString kind;
    switch (m_format) {
    case SheetFormat::Xlsx:
        kind = QStringLiteral("Excel 工作簿");
        break;
    case SheetFormat::Ods:
        kind = QStringLiteral("LibreOffice 工作簿");
        break;
    case SheetFormat::Text:
        kind = QStringLiteral("文本表格");
        break;
    }
    // Stays 0 when there is no such sheet or no estimate, and the label then leaves the row count
    // out.
    const int hint = m_sheet < m_sheets.size() ? m_sheets.at(m_sheet).rowCountHint : 0;
    ui->lblFile->setText(hint > 0 ? QStringLiteral("文件：%1（%2，约 %3 行）").arg(where, kind).arg(hint)
                                  : QStringLiteral("文件：%1（%2）").arg(where, kind));

    // What the text was read as.
    if (auto *text = dynamic_cast<TextSheet *>(m_source.get())) {
        // Without the blockers, showing the detected values would run chooseSeparator, which would
        // mark the separator as chosen by the user and open the text again. A separator that is
        // not in the list leaves the box as it was.
        const QSignalBlocker a(ui->cbbSeparator), b(ui->cbbEncoding);
        for (int i = 0; i < int(std::size(separators)); ++i)
            if (separators[i].separator == text->separator())
                ui->cbbSeparator->setCurrentIndex(i);
        for (int i = 0; i < int(std::size(encodings)); ++i)
            if (encodings[i] == text->encoding())
                ui->cbbEncoding->setCurrentIndex(i);
    }

    QStringList notes = m_readEnd.notes;
    // A failure comes back with the result, and the rows before it can still be imported;
    // m_readError comes from an exception and disables the import button.
    if (!m_readEnd.failure.isEmpty())
        notes << QStringLiteral("文件读到这里就读不下去了：%1").arg(m_readEnd.failure);
    if (!m_readError.isEmpty())
        notes << m_readError;
    // Counted again because m_columns is already capped: with 70 columns m_columns is 64, and only
    // the true width tells that 6 are left out.
    int widest = 0;
    for (const SheetRow &row : std::as_const(m_rows))
        widest = std::max(widest, row.columnCount());
    if (widest > shownColumns)
        notes << QStringLiteral("只显示了前 %1 列，后面的列不导入。").arg(shownColumns);
    ui->lblNotes->setText(notes.join(u'\n'));
    ui->lblNotes->setVisible(!notes.isEmpty());

    const int last = m_rows.isEmpty() ? 0 : m_rows.last().number;
    // Narrowing the range can change the value, say from 60 to 40 when the new sheet's last row
    // read is 40. That must not run chooseHeaderRow, as startMapping is about to set the header
    // row.
    const QSignalBlocker blocker(ui->spnHeaderRow);
    ui->spnHeaderRow->setRange(0, std::max(last, 1));
    buildRoleBoxes();
}

// Replaces the whole mapping, so choices made before are lost. The copy in m_startedWith lets
// showMapping tell whether the user has changed anything since.
void SheetPreviewDialog::startMapping()
{
    const tk::StartingMapping start = tk::startingMapping(m_rows, m_remembered);
    m_mapping = start.mapping;
    m_startedWith = start.mapping;
    m_startedRemembered = start.remembered;
    showMapping();
}

// ----------------------------------------------------------------- the boxes

void SheetPreviewDialog::buildRoleBoxes()
{
    // The strip has to let go of the old boxes before they are deleted, because the model reset
    // below can resize sections and so run place, which goes through the strip's list.
    m_strip->setBoxes({});
    qDeleteAll(m_roleBoxes);
    m_roleBoxes.clear();
    // The model gets its new columns before the new boxes are placed, since place takes their
    // positions from the header's sections.
    m_rowsModel->show(&m_rows, m_columns, m_mapping.headerRow);
    QList<QComboBox *> boxes;
    for (int c = 0; c < m_columns; ++c) {
        // Created without a parent; setBoxes below gives it one and with it an owner.
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("cbbRole%1").arg(columnLetters(c)));
        box->setAccessibleName(QStringLiteral("%1 列是什么").arg(columnLetters(c)));
        for (const RoleChoice &choice : roleChoices)
            box->addItem(QString::fromUtf8(choice.text), int(choice.role));
        box->installEventFilter(this);
        // Connected after the items are added, because the first item moves the index from -1 to 0
        // and would count as a choice. The column is captured by value, so a box serves the same
        // column for as long as it lives.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c](int index) { chooseRole(c, index); });
        boxes << box;
    }
    // The position in this list is the column number; showMapping and eventFilter rely on it.
    m_roleBoxes = boxes;
    m_strip->setBoxes(boxes);
    ui->lblRows->setBuddy(boxes.isEmpty() ? static_cast<QWidget *>(ui->tblRows) : boxes.first());

    // Each column wide enough for its box, and for its texts up to a limit.
    const int boxWidth = boxes.isEmpty() ? 0 : boxes.first()->sizeHint().width() + 4;
    const int widest = fontMetrics().averageCharWidth() * 28;
    for (int c = 0; c < m_columns; ++c) {
        ui->tblRows->resizeColumnToContents(c);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. With a box of 120 and a limit of 200, a content width of 300 becomes 200 and
        // one of 50 becomes 120; with a limit of 100 the column is 120 in either case.
        ui->tblRows->setColumnWidth(c, std::clamp(ui->tblRows->columnWidth(c), boxWidth, std::max(widest, boxWidth)));
    }

    // The tab order: the options, the boxes left to right, the tables, the buttons.
    QWidget *previous = ui->spnHeaderRow;
    // The chain is laid anew at each rebuild, as the boxes it ran through have been replaced.
    for (QComboBox *box : boxes) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, ui->tblRows);
    setTabOrder(ui->tblRows, ui->tblSample);
    setTabOrder(ui->tblSample, ui->btnImport);
    setTabOrder(ui->btnImport, ui->btnCancel);
}

bool SheetPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A box reached by the keyboard is scrolled into view with its column.
    if (event->type() == QEvent::FocusIn) {
        // For a watched object that is not a role box the cast gives null, which the list does not
        // hold, so the column is -1 and nothing scrolls.
        const int column = int(m_roleBoxes.indexOf(qobject_cast<QComboBox *>(watched)));
        if (column >= 0 && !m_rows.isEmpty())
            ui->tblRows->scrollTo(m_rowsModel->index(0, column));
    }
    return QDialog::eventFilter(watched, event);
}

// Carries m_mapping into the widgets, never the other way, and is to be called after each change
// to it. The signals are blocked because setCurrentIndex would run chooseRole, which calls this
// method again.
void SheetPreviewDialog::showMapping()
{
    for (int c = 0; c < m_roleBoxes.size(); ++c) {
        const QSignalBlocker blocker(m_roleBoxes[c]);
        m_roleBoxes[c]->setCurrentIndex(choiceOf(m_mapping.role(c)));
    }
    {
        const QSignalBlocker blocker(ui->spnHeaderRow);
        // The spin box would clamp a value above its maximum and then show another row than the
        // one the mapping uses.
        if (m_mapping.headerRow > ui->spnHeaderRow->maximum())
            ui->spnHeaderRow->setMaximum(m_mapping.headerRow);
        ui->spnHeaderRow->setValue(m_mapping.headerRow);
    }
    m_rowsModel->setHeaderRow(m_mapping.headerRow);
    // Compares the mappings themselves, so the label disappears with the first change and returns
    // if the user goes back to the starting choices.
    ui->lblRemembered->setVisible(m_startedRemembered && m_mapping == m_startedWith);
    showSample();
}

// ----------------------------------------------------------------- changes

void SheetPreviewDialog::chooseSheet(int index)
{
    tk::guarded(this, [&] {
        // The box reports -1 when it has no current entry.
        if (index < 0 || index >= m_sheets.size())
            return;
        m_sheet = index;
        readFirstRows();
        startMapping();
    });
}

// Only the roles are taken from headerOf; the header row stays the number chosen. A number that
// none of the rows read carries finds no row here and leaves the roles alone.
void SheetPreviewDialog::chooseHeaderRow(int row)
{
    tk::guarded(this, [&] {
        m_mapping.headerRow = row;
        // The names of the row chosen give the columns' uses where they
        // make it a header; otherwise the uses stay as they were.
        for (const SheetRow &r : std::as_const(m_rows))
            if (r.number == row)
                if (const std::optional<ColumnMapping> named = headerOf(r))
                    m_mapping.roles = named->roles;
        showMapping();
    });
}

void SheetPreviewDialog::chooseSeparator(int)
{
    tk::guarded(this, [&] {
        // Never reset, so a separator picked once also holds through later changes of the
        // encoding.
        m_separatorChosen = true;
        reopenText();
    });
}

void SheetPreviewDialog::chooseEncoding(int)
{
    // The separator is found again in the new text, unless one was chosen.
    tk::guarded(this, [&] { reopenText(); });
}

// If column 1 holds Text and the user picks Text for column 3, the loop first sets column 1 to
// NotUsed and then column 3 gets Text; showMapping corrects the other box. NotUsed and ExtraOption
// skip the loop, as several columns may have them. The test c != column ends the loop when this
// column already has the use.
void SheetPreviewDialog::chooseRole(int column, int index)
{
    tk::guarded(this, [&] {
        if (index < 0 || index >= int(roleChoices.size()))
            return;
        const ColumnRole role = roleChoices[std::size_t(index)].role;
        // A use that only one column can have moves to this one.
        if (role != ColumnRole::NotUsed && role != ColumnRole::ExtraOption)
            for (int c = m_mapping.columnOf(role); c >= 0 && c != column; c = m_mapping.columnOf(role))
                m_mapping.setRole(c, ColumnRole::NotUsed);
        m_mapping.setRole(column, role);
        showMapping();
    });
}

// ------------------------------------------------------------------ the sample

void SheetPreviewDialog::showSample()
{
    const QString part = m_sheet < m_sheets.size() ? m_sheets.at(m_sheet).name : QString();
    const bool noIdentifiers = m_mapping.columnOf(ColumnRole::Identifier) < 0;
    QList<SheetSampleModel::Entry> entries;
    int questions = 0, skipped = 0, numbered = 0;
    for (const SheetRow &row : std::as_const(m_rows)) {
        // The outcome is one of three: a row left out with its reason, a question, or neither, and
        // the last gets no line in the sample.
        const MappedRow mapped = mapRow(row, m_mapping, part);
        SheetSampleModel::Entry e;
        e.row = row.number;
        if (mapped.leftOut) {
            e.skipped = true;
            e.note = QStringLiteral("不导入：%1").arg(mapped.leftOut->why);
            ++skipped;
        } else if (mapped.question) {
            const ReadQuestion &q = *mapped.question;
            ++questions;
            if (q.identifier.isEmpty()) {
                // Counted before it is used, so with a largest identifier of 50 the first question
                // shows 51 and the next 52. Rows left out use up no number. Where an identifier
                // column exists but the cell is empty, a fixed text stands in place of the number.
                ++numbered;
                e.values[0] = noIdentifiers ? QString::number(m_largest + numbered)
                                            : QStringLiteral("（接着编号）");
            } else {
                e.values[0] = q.identifier;
            }
            e.values[1] = q.text;
            e.values[2] = q.answer;
            // The four options go into values[3] to values[6], the slots SheetSampleModel reads
            // for A to D.
            for (int i = 0; i < 4; ++i)
                e.values[3 + i] = q.options[i];
            e.note = q.notes.join(QStringLiteral("；"));
        } else {
            continue; // the header and the rows above it
        }
        entries << e;
    }
    m_sampleModel->show(std::move(entries));

    // Without a text column this message comes before the one for an empty sheet, and it also
    // keeps the import button disabled. In the last case the first number is the last row's number
    // in the sheet, not the count of rows held, so it can be larger than the other two together.
    const bool hasText = m_mapping.columnOf(ColumnRole::Text) >= 0;
    QString summary;
    if (!hasText)
        summary = QStringLiteral("还没有哪一列是“题目”：请在表格上方选出题目所在的列。");
    else if (m_rows.isEmpty())
        summary = QStringLiteral("这个工作表里没有内容。");
    else
        summary = QStringLiteral("前 %1 行里：%2 道题将导入，%3 行不导入。")
                          .arg(m_rows.isEmpty() ? 0 : m_rows.last().number)
                          .arg(questions)
                          .arg(skipped);
    const int hint = m_sheet < m_sheets.size() ? m_sheets.at(m_sheet).rowCountHint : 0;
    // Added only when reading stopped early and the sheet gives an estimate of its rows.
    if (hasText && m_readEnd.stopped && hint > 0)
        summary += QStringLiteral("导入时后面的行也都这样处理。");
    ui->lblSummary->setText(summary);

    QString numbering;
    // With a largest identifier of 50 the text names 50, 51 and 52, matching the numbers in the
    // sample; with 0 it says that numbering starts at 1.
    if (noIdentifiers)
        numbering = m_largest > 0
                ? QStringLiteral("没有标识列：题目的标识从本科目最大的标识 %1 之后接着编（%2、%3……）。")
                          .arg(m_largest)
                          .arg(m_largest + 1)
                          .arg(m_largest + 2)
                : QStringLiteral("没有标识列：本科目还没有题，题目的标识从 1 编起。");
    else if (numbered > 0)
        numbering = QStringLiteral("标识为空的题，标识从本科目最大的标识之后接着编。");
    ui->lblNumbering->setText(numbering);
    ui->lblNumbering->setVisible(!numbering.isEmpty());

    ui->btnImport->setEnabled(hasText && m_source && m_readError.isEmpty());
}
