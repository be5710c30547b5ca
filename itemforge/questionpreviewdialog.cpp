#include "questionpreviewdialog.h"
#include "ui_questionpreviewdialog.h"

#include "files/texts.h"
#include "questionkind.h"
#include "textrules.h"
#include "titlebar.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>

#include <algorithm>
#include <vector>

using namespace tk::files;

namespace {

constexpr int cellShown = 120;
constexpr int cellTooltip = 1000;

// Where a question stood; its part left out where every one is in the same.
QString place(const SourcePlace &p, bool withPart)
{
    const QString text = texts::placeText(withPart ? p.part : QString(), p.line, p.name);
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

// The questions as read, each with its box: kept (imported) or left out.
class PreviewQuestionsModel : public QAbstractTableModel
{
public:
    enum Column { Kept, Place, Identifier, Text, Answer, Kind, A, B, C, D, Notes, ColumnCount };

    PreviewQuestionsModel(const QList<ReadQuestion> &questions, bool withPart, QObject *parent)
        : QAbstractTableModel(parent),
          m_questions(questions),
          m_kept(std::size_t(questions.size()), true),
          m_withPart(withPart)
    {
    }

    bool kept(int row) const { return m_kept[std::size_t(row)]; }
    int keptCount() const { return int(std::count(m_kept.cbegin(), m_kept.cend(), true)); }
    void setKept(int row, bool keep)
    {
        if (m_kept[std::size_t(row)] == keep)
            return;
        m_kept[std::size_t(row)] = keep;
        emit dataChanged(index(row, Kept), index(row, ColumnCount - 1));
    }
    void setAll(bool keep)
    {
        if (m_kept.empty())
            return;
        std::fill(m_kept.begin(), m_kept.end(), keep);
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_questions.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == Kept)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int r = index.row();
        const ReadQuestion &q = m_questions.at(r);
        if (role == Qt::CheckStateRole && index.column() == Kept)
            return kept(r) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole && !kept(r))
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        const QString text = cell(q, r, index.column());
        if (role == Qt::DisplayRole)
            return tk::oneLine(text, cellShown);
        if (role == Qt::ToolTipRole && text.size() > cellShown)
            return text.left(cellTooltip);
        return {};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != Kept || role != Qt::CheckStateRole)
            return false;
        setKept(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char *const titles[] = { "导入", "位置", "标识", "题目", "标准答案", "题型",
                                              "A",    "B",    "C",    "D",    "说明" };
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QString();
    }

private:
    QString cell(const ReadQuestion &q, int row, int column) const
    {
        switch (column) {
        case Kept:
            return kept(row) ? QStringLiteral("导入") : QStringLiteral("不导入");
        case Place:
            return place(q.place, m_withPart);
        case Identifier:
            return q.identifier.isEmpty() ? QStringLiteral("（接着编号）") : q.identifier;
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
            return q.options[column - A];
        case Notes:
            return q.notes.join(QStringLiteral("；"));
        }
        return {};
    }

    const QList<ReadQuestion> &m_questions;
    std::vector<bool> m_kept;
    bool m_withPart;
};

// What the reader did not make a question of.
class LeftOutModel : public QAbstractTableModel
{
public:
    LeftOutModel(const QList<LeftOut> &items, bool withPart, QObject *parent)
        : QAbstractTableModel(parent), m_items(items), m_withPart(withPart)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const LeftOut &l = m_items.at(index.row());
        const QString text = index.column() == 0 ? place(l.place, m_withPart) : index.column() == 1 ? l.what : l.why;
        if (role == Qt::ToolTipRole)
            return text.size() > cellShown ? QVariant(text.left(cellTooltip)) : QVariant();
        return tk::oneLine(text, cellShown);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char *const titles[] = { "位置", "类型", "为什么不导入" };
        return section >= 0 && section < 3 ? QString::fromUtf8(titles[section]) : QString();
    }

private:
    const QList<LeftOut> &m_items;
    bool m_withPart;
};

QuestionPreviewDialog::QuestionPreviewDialog(const QString &what, ReadOutcome read, qint64 largestIdentifier,
                                             QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::QuestionPreviewDialog>()), m_read(std::move(read))
{
    ui->setupUi(this);
    setWindowFlags(closableTitleBar(Qt::Dialog));
    // A part (a category) that every question and left-out item is in is
    // named once.
    QStringList parts;
    for (const ReadQuestion &q : std::as_const(m_read.questions))
        if (!parts.contains(q.place.part))
            parts << q.place.part;
    for (const LeftOut &l : std::as_const(m_read.leftOut))
        if (!parts.contains(l.place.part))
            parts << l.place.part;
    const bool onePart = parts.size() == 1;
    ui->lblFile->setText(onePart && !parts.first().isEmpty()
                                 ? QStringLiteral("%1，题目都在“%2”里").arg(what, parts.first())
                                 : what);

    m_questions = new PreviewQuestionsModel(m_read.questions, !onePart, this);
    m_leftOut = new LeftOutModel(m_read.leftOut, !onePart, this);
    ui->tblQuestions->setModel(m_questions);
    ui->tblLeftOut->setModel(m_leftOut);
    for (QTableView *table : { ui->tblQuestions, ui->tblLeftOut }) {
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("标准答案")) + 24;
    QTableView *list = ui->tblQuestions;
    list->setColumnWidth(PreviewQuestionsModel::Kept, wide + 8);
    list->setColumnWidth(PreviewQuestionsModel::Place, wide * 2);
    list->setColumnWidth(PreviewQuestionsModel::Identifier, wide * 3 / 2);
    list->setColumnWidth(PreviewQuestionsModel::Text, wide * 3);
    for (int c = PreviewQuestionsModel::Answer; c < PreviewQuestionsModel::Notes; ++c)
        list->setColumnWidth(c, wide);
    ui->tblLeftOut->setColumnWidth(0, wide * 2);
    ui->tblLeftOut->setColumnWidth(1, wide * 2);
    // Space leaves the chosen question out or takes it back, wherever in
    // its row the keyboard is.
    list->installEventFilter(this);

    const bool anyLeftOut = !m_read.leftOut.isEmpty();
    ui->lblLeftOut->setVisible(anyLeftOut);
    ui->tblLeftOut->setVisible(anyLeftOut);
    if (anyLeftOut)
        ui->lblLeftOut->setText(QStringLiteral("不能导入的内容（%1 项）(&L):").arg(m_read.leftOut.size()));
    ui->lblFileNotes->setText(m_read.fileNotes.join(u'\n'));
    ui->lblFileNotes->setVisible(!m_read.fileNotes.isEmpty());

    const int unnumbered = int(std::count_if(m_read.questions.cbegin(), m_read.questions.cend(),
                                             [](const ReadQuestion &q) { return q.identifier.isEmpty(); }));
    QString numbering;
    if (unnumbered > 0)
        numbering = largestIdentifier > 0
                ? QStringLiteral("%1 道题没有标识：它们的标识从本科目最大的标识 %2 之后接着编。")
                          .arg(unnumbered)
                          .arg(largestIdentifier)
                : QStringLiteral("%1 道题没有标识：本科目还没有题，它们的标识从 1 编起。").arg(unnumbered);
    ui->lblNumbering->setText(numbering);
    ui->lblNumbering->setVisible(!numbering.isEmpty());

    // Only a reader that hands over the lines shows them.
    ui->wSource->hide();

    connect(ui->btnAll, &QPushButton::clicked, this, &QuestionPreviewDialog::keepAll);
    connect(ui->btnNone, &QPushButton::clicked, this, &QuestionPreviewDialog::leaveAllOut);
    connect(ui->btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_questions, &QAbstractItemModel::dataChanged, this, &QuestionPreviewDialog::showSummary);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &QuestionPreviewDialog::showSourceOfChosen);
    if (m_questions->rowCount() > 0)
        list->setCurrentIndex(m_questions->index(0, PreviewQuestionsModel::Kept));
    showSummary();
}

QuestionPreviewDialog::~QuestionPreviewDialog() = default;

void QuestionPreviewDialog::setSourceLines(const QStringList &perQuestion)
{
    m_sources = perQuestion;
    const bool any = std::any_of(m_sources.cbegin(), m_sources.cend(), [](const QString &s) { return !s.isEmpty(); });
    ui->wSource->setVisible(any);
    if (any)
        ui->splQuestions->setSizes({ width() * 2 / 3, width() / 3 });
    showSourceOfChosen();
}

bool QuestionPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tblQuestions && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const QModelIndex current = ui->tblQuestions->currentIndex();
        if (current.isValid())
            m_questions->setKept(current.row(), !m_questions->kept(current.row()));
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
    ui->txtSource->setPlainText(current.isValid() ? m_sources.value(current.row()) : QString());
}

void QuestionPreviewDialog::showSummary()
{
    const int read = int(m_read.questions.size());
    const int kept = m_questions->keptCount();
    QString text = QStringLiteral("读到 %1 道题，将导入 %2 道").arg(read).arg(kept);
    if (kept < read)
        text += QStringLiteral("，%1 道取消了勾选，不导入").arg(read - kept);
    if (!m_read.leftOut.isEmpty())
        text += QStringLiteral("；另有 %1 项不能导入（见上面的列表）").arg(m_read.leftOut.size());
    ui->lblSummary->setText(text + QStringLiteral("。"));
    ui->btnImport->setEnabled(kept > 0);
}

tk::files::ReadOutcome QuestionPreviewDialog::chosen() const
{
    ReadOutcome out;
    for (int i = 0; i < m_read.questions.size(); ++i)
        if (m_questions->kept(i))
            out.questions << m_read.questions.at(i);
    out.leftOut = m_read.leftOut;
    out.fileNotes = m_read.fileNotes;
    if (const int here = leftOutHere(); here > 0)
        out.fileNotes << QStringLiteral("有 %1 道题在导入前取消了勾选，没有导入。").arg(here);
    return out;
}

int QuestionPreviewDialog::leftOutHere() const
{
    return int(m_read.questions.size()) - m_questions->keptCount();
}
