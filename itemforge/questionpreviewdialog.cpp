/*
 * Shows what was read from a file or a test paper in two tables, the questions with a tick box
 * each and the content that became no question, and hands back what the user kept. Both
 * constructors fill m_read before calling setUp, which lays the table models over its lists by
 * reference and connects the buttons. The ticks live in PreviewQuestionsModel, and a change to
 * them comes back as dataChanged, which rewrites the summary and enables or disables the import
 * button. The row number ties everything together: it indexes m_read.questions, the ticks, the
 * source lines and, for a paper, its own questions. chosen() finally turns the ticks into an
 * outcome, by copying rows for a file and through paperOutcome for a paper.
 */
#include "questionpreviewdialog.h"
#include "ui_questionpreviewdialog.h"

#include "files/texts.h"
#include "questionkind.h"
#include "textrules.h"
#include "titlebar.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <vector>

using namespace tk::files;

namespace {

// Limit in characters passed to tk::oneLine for a table cell; a text longer than this also gets a
// tooltip.
constexpr int cellShown = 120;
// Upper bound for a tooltip, so that a huge text is not handed to it whole.
constexpr int cellTooltip = 1000;

// Where a question stood; its part left out where every one is in the same.
QString place(const SourcePlace &p, bool withPart)
{
    // Passing an empty part leaves it out of the place; when nothing remains to name, a dash keeps
    // the cell from being blank.
    const QString text = texts::placeText(withPart ? p.part : QString(), p.line, p.name);
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

// The questions as read, each with its box: kept (imported) or left out.
class PreviewQuestionsModel : public QAbstractTableModel
{
public:
    // The order is relied on elsewhere: titles in headerData follows it, A to D must stay adjacent
    // because cell() computes the option from column - A, setUp loops from Answer up to Notes, and
    // ColumnCount must stay last.
    enum Column { Kept, Place, Identifier, Text, Answer, Kind, A, B, C, D, Notes, ColumnCount };

    // importable: false for a row that cannot go into the bank (it has no
    // box and is never kept); empty, every row can.
    PreviewQuestionsModel(const QList<ReadQuestion> &questions, const std::vector<bool> &importable, bool withPart,
                          QObject *parent)
        : QAbstractTableModel(parent),
          m_questions(questions),
          m_importable(importable.empty() ? std::vector<bool>(std::size_t(questions.size()), true) : importable),
          m_kept(m_importable),
          m_withPart(withPart)
    {
    }

    // The row is not range-checked here or in kept(), so callers must pass one between 0 and
    // rowCount() - 1.
    bool importable(int row) const { return m_importable[std::size_t(row)]; }
    int importableCount() const { return int(std::count(m_importable.cbegin(), m_importable.cend(), true)); }
    bool kept(int row) const { return m_kept[std::size_t(row)]; }
    // Never more than importableCount(), since both setters refuse to keep a row that is not
    // importable.
    int keptCount() const { return int(std::count(m_kept.cbegin(), m_kept.cend(), true)); }
    void setKept(int row, bool keep)
    {
        // A request to keep a row that cannot be imported turns into false, which that row already
        // holds, so the next test returns without a signal.
        keep = keep && importable(row);
        if (m_kept[std::size_t(row)] == keep)
            return;
        m_kept[std::size_t(row)] = keep;
        // The whole row is announced, not just the box, because data() greys every cell of a row
        // that is not kept.
        emit dataChanged(index(row, Kept), index(row, ColumnCount - 1));
    }
    void setAll(bool keep)
    {
        // Without rows there is no valid index to announce: rowCount() - 1 would be -1.
        if (m_kept.empty())
            return;
        for (std::size_t i = 0; i < m_kept.size(); ++i)
            m_kept[i] = keep && m_importable[i];
        // One signal covers the whole table, so the dialog recounts its summary once and not once
        // per row.
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
    // Whether the identifiers read are shown; without them every question
    // is numbered on (a paper whose numbers are not taken).
    void showIdentifiers(bool shown)
    {
        if (m_identifiersShown == shown)
            return;
        // Changes the display alone; the identifiers in m_questions stay as they were read.
        m_identifiersShown = shown;
        if (rowCount() > 0)
            emit dataChanged(index(0, Identifier), index(rowCount() - 1, Identifier));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table has no child rows, so a valid parent gets 0, as Qt's item models require.
        return parent.isValid() ? 0 : int(m_questions.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The box is offered in the first column of importable rows; other cells never become
        // checkable.
        if (index.column() == Kept && index.isValid() && importable(index.row()))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int r = index.row();
        const ReadQuestion &q = m_questions.at(r);
        // An empty QVariant makes the view draw no box at all, whereas Qt::Unchecked would draw an
        // empty one.
        if (role == Qt::CheckStateRole && index.column() == Kept)
            return importable(r) ? QVariant(kept(r) ? Qt::Checked : Qt::Unchecked) : QVariant();
        // Rows that are not kept take the palette's disabled text colour, whether they were
        // unticked or cannot be imported.
        if (role == Qt::ForegroundRole && !kept(r))
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        const QString text = cell(q, r, index.column());
        if (role == Qt::DisplayRole)
            return tk::oneLine(text, cellShown);
        // Offered just where the cell's limit is exceeded: a text of 120 characters gets no
        // tooltip, one of 121 does.
        if (role == Qt::ToolTipRole && text.size() > cellShown)
            return text.left(cellTooltip);
        return {};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != Kept || role != Qt::CheckStateRole)
            return false;
        // setKept emits dataChanged itself when the value really changes. Anything but
        // Qt::Checked, a partial check included, counts as unticked.
        setKept(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        // In the order of Column; a new column needs its title at the same position here.
        static const char *const titles[] = { "导入", "位置", "标识", "题目", "标准答案", "题型",
                                              "A",    "B",    "C",    "D",    "说明" };
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
    }

private:
    QString cell(const ReadQuestion &q, int row, int column) const
    {
        switch (column) {
        case Kept:
            // The state is also written out as words, with three cases: cannot be imported, kept,
            // and left out.
            return !importable(row) ? QStringLiteral("不能导入")
                    : kept(row)     ? QStringLiteral("导入")
                                    : QStringLiteral("不导入");
        case Place:
            return place(q.place, m_withPart);
        case Identifier:
            // The same placeholder stands for a question that has no identifier and for one whose
            // identifier is switched off by showIdentifiers.
            return q.identifier.isEmpty() || !m_identifiersShown ? QStringLiteral("（接着编号）") : q.identifier;
        case Text:
            return q.text;
        case Answer:
            return q.answer;
        case Kind: // by the one rule (tk::answerKey)
            return tk::kindName(
                    tk::answerKey(q.answer, q.options[0], q.options[1], q.options[2], q.options[3]).kind);
        case A:
        case B:
        case C:
        case D:
            // Gives 0 to 3 for columns A to D; column C, for instance, reads options[2].
            return q.options[column - A];
        case Notes:
            return q.notes.join(QStringLiteral("；"));
        }
        return {};
    }

    // A reference to the list the dialog holds, not a copy. The list must not gain or lose
    // questions while the model exists, because m_importable and m_kept are sized once, in the
    // constructor.
    const QList<ReadQuestion> &m_questions;
    // Must stay declared before m_kept, which is initialised from it: members are initialised in
    // the order of their declaration.
    const std::vector<bool> m_importable;
    // Starts equal to m_importable, so every question that can be imported is ticked at first.
    std::vector<bool> m_kept;
    bool m_withPart;
    bool m_identifiersShown = true;
};

// What the reader did not make a question of.
class LeftOutModel : public QAbstractTableModel
{
public:
    // texts: what each item's lines say (a paper's), shown in a column
    // before why; empty, there is no such column.
    LeftOutModel(const QList<LeftOut> &items, QStringList texts, bool withPart, QObject *parent)
        : QAbstractTableModel(parent), m_items(items), m_texts(std::move(texts)), m_withPart(withPart)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // Place, kind and reason make three columns; the original text adds a fourth between kind
        // and reason.
        return parent.isValid() ? 0 : m_texts.isEmpty() ? 3 : 4;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const LeftOut &l = m_items.at(index.row());
        const bool withTexts = !m_texts.isEmpty();
        // Column 2 holds the original text when there are texts and the reason otherwise; column 3
        // exists only with texts. value() yields an empty string for a row beyond the end of
        // m_texts.
        const QString text = index.column() == 0             ? place(l.place, m_withPart)
                : index.column() == 1                        ? l.what
                : withTexts && index.column() == 2           ? m_texts.value(index.row())
                                                             : l.why;
        if (role == Qt::ToolTipRole)
            return text.size() > cellShown ? QVariant(text.left(cellTooltip)) : QVariant();
        return tk::oneLine(text, cellShown);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char *const titles[] = { "位置", "类型", "原文", "为什么不导入" };
        if (section < 0 || section >= columnCount())
            return {};
        // Without texts, section 2 is the reason, so it skips over the title of the text column to
        // index 3.
        return QString::fromUtf8(titles[m_texts.isEmpty() && section == 2 ? 3 : section]);
    }

private:
    const QList<LeftOut> &m_items;
    const QStringList m_texts;
    bool m_withPart;
};

// For questions read from a file: m_paper stays empty, which the other methods take as the sign
// that there are no paper numbers to offer and that every question can be imported.
QuestionPreviewDialog::QuestionPreviewDialog(const QString &what, ReadOutcome read, qint64 largestIdentifier,
                                             QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::QuestionPreviewDialog>()),
      m_read(std::move(read)),
      m_largestIdentifier(largestIdentifier)
{
    setUp(what, {});
}

// For a paper: converts its questions and left-out lines into the same m_read the file constructor
// receives, then adds what only a paper has, the number box and the source lines.
QuestionPreviewDialog::QuestionPreviewDialog(const QString &what, Paper paper, qint64 largestIdentifier,
                                             QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::QuestionPreviewDialog>()),
      m_paper(std::move(paper)),
      m_largestIdentifier(largestIdentifier)
{
    // Every question the paper holds, with the identifier it gets where
    // the paper's numbers are taken; the box says whether they are.
    const Paper &p = *m_paper;
    m_read.questions.reserve(p.questions.size());
    // One entry per paper question in the paper's order, also for those that cannot be imported.
    // setUp, m_sourceOf and paperChoice() all use the same index for both lists.
    for (const PaperQuestion &q : p.questions)
        m_read.questions << paperReadQuestion(q, true);
    m_read.leftOut = paperLinesLeftOut(p);
    m_read.fileNotes = p.fileNotes;
    // A left-out item's lines: the first as the paper shows it (as much of
    // it as its cell and tooltip show: a line may hold megabytes), and that
    // there are more.
    QStringList leftOutTexts;
    leftOutTexts.reserve(p.leftOut.size());
    for (const PaperLeftOut &l : p.leftOut) {
        // Line numbers count from 1 while shown() is called with an index from 0. A first line
        // outside the paper gives an empty text instead of an access out of range.
        QString text = l.firstLine >= 1 && l.firstLine <= p.lines.count()
                ? p.lines.shown(l.firstLine - 1).left(cellTooltip + 1)
                : QString();
        if (l.lastLine > l.firstLine)
            text = tk::oneLine(text, cellShown) + QStringLiteral(" …（共 %1 行）").arg(l.lastLine - l.firstLine + 1);
        leftOutTexts << text;
    }
    setUp(what, leftOutTexts);
    // Wider where the screen allows: the notes on each question stand at
    // the end of its row, and the lines beside the list.
    if (const QScreen *s = screen())
        resize(std::max(width(), std::min(1200, s->availableGeometry().width() - 40)), height());
    // Has to come after setUp, which hides the box for every kind of source.
    ui->chkPaperNumbers->show();
    // The table's identifiers and the sentence about numbering depend on the same box and must
    // change together.
    connect(ui->chkPaperNumbers, &QCheckBox::toggled, this, [this](bool taken) {
        m_questions->showIdentifiers(taken);
        showNumbering();
    });
    // The model starts out showing identifiers; here they are hidden until the box is toggled on.
    m_questions->showIdentifiers(false);
    // Builds the lines of a question when its row is chosen, from the paper the dialog owns, so no
    // text is prepared for rows nobody looks at.
    m_sourceOf = [this](int row) {
        const PaperQuestion &q = m_paper->questions.at(row);
        return paperSourceLines(m_paper->lines, q.firstLine, q.lastLine, q.keyLine);
    };
    // Must follow the assignment of m_sourceOf. setUp has already made the first row current, at a
    // time when there was no source to show, and this call refills the pane.
    showSourcePane(!m_read.questions.isEmpty());
    showNumbering();
    showSummary();
}

// The part both constructors share. m_read and, for a paper, m_paper must be complete before it
// runs: the models size their ticks and the labels take their counts from them here.
void QuestionPreviewDialog::setUp(const QString &what, const QStringList &leftOutTexts)
{
    ui->setupUi(this);
    setWindowFlags(closableTitleBar(Qt::Dialog));
    // A part (a category) that every question and left-out item is in is
    // named once.
    QStringList parts;
    // Collects the distinct parts. An empty part counts as one too, so questions with no part
    // beside questions in a named one make two, and the place column then names the parts.
    for (const ReadQuestion &q : std::as_const(m_read.questions))
        if (!parts.contains(q.place.part))
            parts << q.place.part;
    for (const LeftOut &l : std::as_const(m_read.leftOut))
        if (!parts.contains(l.place.part))
            parts << l.place.part;
    const bool onePart = parts.size() <= 1;
    // The two-argument arg() fills both places in one pass, so a "%2" occurring in what is not
    // replaced by mistake. A single part that is empty has no name to show, and what stands alone.
    ui->lblFile->setText(onePart && !parts.isEmpty() && !parts.first().isEmpty()
                                 ? QStringLiteral("%1，题目都在“%2”里").arg(what, parts.first())
                                 : what);

    std::vector<bool> importable;
    // For a file the vector stays empty, which the model reads as every row being importable.
    if (m_paper) {
        importable.reserve(std::size_t(m_paper->questions.size()));
        for (const PaperQuestion &q : std::as_const(m_paper->questions))
            importable.push_back(q.importable());
    }
    m_questions = new PreviewQuestionsModel(m_read.questions, importable, !onePart, this);
    m_leftOut = new LeftOutModel(m_read.leftOut, leftOutTexts, !onePart, this);
    ui->tblQuestions->setModel(m_questions);
    ui->tblLeftOut->setModel(m_leftOut);
    for (QTableView *table : { ui->tblQuestions, ui->tblLeftOut }) {
        // A fixed height, set from the font on the next line, spares the view from measuring the
        // contents of rows.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    // The column widths are multiples of this one, taken from a header title in the current font,
    // so they grow with the font.
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("标准答案")) + 24;
    QTableView *list = ui->tblQuestions;
    list->setColumnWidth(PreviewQuestionsModel::Kept, wide + 8);
    list->setColumnWidth(PreviewQuestionsModel::Place, wide * 2);
    list->setColumnWidth(PreviewQuestionsModel::Identifier, wide * 3 / 2);
    list->setColumnWidth(PreviewQuestionsModel::Text, wide * 3);
    // Covers Answer, Kind and the four options; Notes is the last column and stretches over what
    // remains.
    for (int c = PreviewQuestionsModel::Answer; c < PreviewQuestionsModel::Notes; ++c)
        list->setColumnWidth(c, wide);
    ui->tblLeftOut->setColumnWidth(0, wide * 2);
    ui->tblLeftOut->setColumnWidth(1, wide * 2);
    // With texts, column 2 is the original line and needs room; without them it is the last
    // column, which stretches by itself.
    if (!leftOutTexts.isEmpty())
        ui->tblLeftOut->setColumnWidth(2, wide * 4);
    // Space leaves the chosen question out or takes it back, wherever in
    // its row the keyboard is.
    list->installEventFilter(this);
    // A paper's lines keep Word's tab after its number and the tabs between
    // a key table's cells: eight digits wide, past the line's number and
    // the longest of Word's numbers after it, so that the texts line up.
    ui->txtSource->setTabStopDistance(ui->txtSource->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));

    const bool anyLeftOut = !m_read.leftOut.isEmpty();
    ui->lblLeftOut->setVisible(anyLeftOut);
    ui->tblLeftOut->setVisible(anyLeftOut);
    if (anyLeftOut)
        ui->lblLeftOut->setText(QStringLiteral("不能导入的内容（%1 项）(&L):").arg(m_read.leftOut.size()));
    ui->lblFileNotes->setText(m_read.fileNotes.join(u'\n'));
    ui->lblFileNotes->setVisible(!m_read.fileNotes.isEmpty());

    // Only a reader that hands over the lines shows them; only a paper has
    // numbers to take.
    ui->wSource->hide();
    ui->chkPaperNumbers->hide();

    connect(ui->btnAll, &QPushButton::clicked, this, &QuestionPreviewDialog::keepAll);
    connect(ui->btnNone, &QPushButton::clicked, this, &QuestionPreviewDialog::leaveAllOut);
    connect(ui->btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Brings every change of the ticks, whether by box, space key or the two buttons, to the
    // summary and the import button.
    connect(m_questions, &QAbstractItemModel::dataChanged, this, &QuestionPreviewDialog::showSummary);
    // Can be connected only after setModel, because the view gets a new selection model with each
    // model it is given.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &QuestionPreviewDialog::showSourceOfChosen);
    // Done after the connection above, so that choosing the first row already shows the notes on
    // it.
    if (m_questions->rowCount() > 0)
        list->setCurrentIndex(m_questions->index(0, PreviewQuestionsModel::Kept));
    showNumbering();
    showSummary();
}

QuestionPreviewDialog::~QuestionPreviewDialog() = default;

// Gives a file's questions their source lines, one string per question in the order of the rows. A
// shorter list is allowed: value() returns an empty string for the rows it lacks. The pane appears
// if at least one string is not empty.
void QuestionPreviewDialog::setSourceLines(const QStringList &perQuestion)
{
    m_sourceOf = [perQuestion](int row) { return perQuestion.value(row); };
    showSourcePane(std::any_of(perQuestion.cbegin(), perQuestion.cend(), [](const QString &s) { return !s.isEmpty(); }));
}

void QuestionPreviewDialog::showSourcePane(bool shown)
{
    ui->wSource->setVisible(shown);
    if (shown)
        ui->splQuestions->setSizes({ width() * 2 / 3, width() / 3 });
    // Called directly because the source can change without the current row changing, in which
    // case no signal would refresh the pane.
    showSourceOfChosen();
}

bool QuestionPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tblQuestions && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = ui->tblQuestions->currentIndex();
        // A row that cannot be imported stays as it is, since setKept refuses to keep it.
        if (current.isValid())
            m_questions->setKept(current.row(), !m_questions->kept(current.row()));
        // The key is consumed even when no row is current. Passed on to the table, it would toggle
        // the box a second time when the current cell is the one with the box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void QuestionPreviewDialog::keepAll()
{
    m_questions->setAll(true);
}

void QuestionPreviewDialog::leaveAllOut()
{
    m_questions->setAll(false);
}

void QuestionPreviewDialog::showSourceOfChosen()
{
    const QModelIndex current = ui->tblQuestions->currentIndex();
    // An empty m_sourceOf must be tested first, as calling an empty std::function throws; the pane
    // is then cleared.
    ui->txtSource->setPlainText(current.isValid() && m_sourceOf ? m_sourceOf(current.row()) : QString());
    // What to check about it, over its lines: the row's last column may be
    // out of view.
    const QStringList notes = current.isValid() ? m_read.questions.at(current.row()).notes : QStringList();
    ui->lblChosenNotes->setText(QStringLiteral("要核对：") + notes.join(QStringLiteral("；")));
    ui->lblChosenNotes->setVisible(!notes.isEmpty());
}

// Composes the sentence on how identifiers will be given. It depends on the number box and the
// questions read, not on the ticks, so it is not connected to dataChanged.
void QuestionPreviewDialog::showNumbering()
{
    // The questions without an identifier: numbered on after the subject's
    // largest.
    int unnumbered = 0;
    const bool paperNumbers = m_paper && ui->chkPaperNumbers->isChecked();
    // Counts importable questions that will be numbered on. For a paper of 10 with 2 not
    // importable, that is 8 while its numbers are not taken; once they are, just those of the 8
    // without an identifier.
    for (int i = 0; i < m_read.questions.size(); ++i)
        if (m_questions->importable(i) && (m_read.questions.at(i).identifier.isEmpty() || (m_paper && !paperNumbers)))
            ++unnumbered;
    QString numbering;
    // A largest identifier of 0 or less is worded as a subject without questions, whose numbering
    // starts at 1.
    if (m_paper && !paperNumbers && unnumbered > 0)
        numbering = m_largestIdentifier > 0
                ? QStringLiteral("题目的标识从本科目最大的标识 %1 之后接着编；要用试卷上的题号作标识，勾选上面的框。")
                          .arg(m_largestIdentifier)
                : QStringLiteral("本科目还没有题，题目的标识从 1 编起；要用试卷上的题号作标识，勾选上面的框。");
    else if (unnumbered > 0)
        numbering = m_largestIdentifier > 0
                ? QStringLiteral("%1 道题没有标识：它们的标识从本科目最大的标识 %2 之后接着编。")
                          .arg(unnumbered)
                          .arg(m_largestIdentifier)
                : QStringLiteral("%1 道题没有标识：本科目还没有题，它们的标识从 1 编起。").arg(unnumbered);
    // Put in front, so that a remark about questions without a number can still follow it.
    if (paperNumbers)
        numbering.prepend(QStringLiteral("试卷上的题号作为标识：题号重新开始或本科目已有的标识，导入时会问一次怎样处理。"));
    ui->lblNumbering->setText(numbering);
    ui->lblNumbering->setVisible(!numbering.isEmpty());
}

// Splits the questions read into kept, unticked and not importable. With 10 read, 8 importable and
// 5 kept it reports 5 to import, 3 unticked and 2 that cannot be imported; a group of zero is not
// mentioned.
void QuestionPreviewDialog::showSummary()
{
    const int read = int(m_read.questions.size());
    const int importable = m_questions->importableCount();
    const int kept = m_questions->keptCount();
    QString text = QStringLiteral("读到 %1 道题，将导入 %2 道").arg(read).arg(kept);
    if (kept < importable)
        text += QStringLiteral("，%1 道取消了勾选，不导入").arg(importable - kept);
    if (importable < read)
        text += QStringLiteral("，%1 道不能导入（见“说明”）").arg(read - importable);
    if (!m_read.leftOut.isEmpty())
        text += QStringLiteral("；另有 %1 项不能导入（见上面的列表）").arg(m_read.leftOut.size());
    ui->lblSummary->setText(text + QStringLiteral("。"));
    // With nothing kept the dialog cannot be accepted through this button, only cancelled.
    ui->btnImport->setEnabled(kept > 0);
}

tk::files::ReadOutcome QuestionPreviewDialog::chosen() const
{
    // A paper is evaluated anew from its own data and the choices made here, because m_read was
    // built with the paper's numbers taken, whatever the box says now.
    if (m_paper)
        return paperOutcome(*m_paper, paperChoice());
    ReadOutcome out;
    // Keeps the order in which the questions were read.
    for (int i = 0; i < m_read.questions.size(); ++i)
        if (m_questions->kept(i))
            out.questions << m_read.questions.at(i);
    out.leftOut = m_read.leftOut;
    out.fileNotes = m_read.fileNotes;
    // Leaves a trace of the unticked questions in the outcome's notes; those that could not be
    // imported are not part of this number.
    if (const int here = leftOutHere(); here > 0)
        out.fileNotes << QStringLiteral("有 %1 道题在导入前取消了勾选，没有导入。").arg(here);
    return out;
}

int QuestionPreviewDialog::leftOutHere() const
{
    // Counts the user's own choices alone: rows that cannot be imported are in neither number.
    return m_questions->importableCount() - m_questions->keptCount();
}

tk::files::PaperChoice QuestionPreviewDialog::paperChoice() const
{
    PaperChoice choice;
    choice.paperNumbers = m_paper && ui->chkPaperNumbers->isChecked();
    choice.leaveOut.reserve(m_read.questions.size());
    // One flag per question, in the paper's order. It is true just for an importable question that
    // was unticked; one that cannot be imported gets false, since leaving it out was not a choice
    // made here.
    for (int i = 0; i < m_read.questions.size(); ++i)
        choice.leaveOut << (m_questions->importable(i) && !m_questions->kept(i));
    return choice;
}
