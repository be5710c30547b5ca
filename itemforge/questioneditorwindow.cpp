#include "main.h"
#include "ui_main.h"

#include "Unit12.h"
#include "dialogs.h"
#include "exchange.h"
#include "login.h"
#include "textrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QStringListModel>
#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace {

// Stored question texts separate their lines with CR LF.
const QString storedLineBreak = QStringLiteral("\r\n");

} // namespace

TForm11::TForm11(TDataModule12 &dm, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm11>()), m_dm(dm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    placeIdentifier();

    connect(ui->btn1, &QPushButton::clicked, this, &TForm11::btn1Click);
    connect(ui->btn3, &QPushButton::clicked, this, &TForm11::btn3Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TForm11::btn2Click);
    connect(ui->N3, &QAction::triggered, this, &TForm11::N3Click);
    connect(ui->N2, &QAction::triggered, this, &TForm11::N2Click);
    connect(ui->Edit1, &QLineEdit::textEdited, this, &TForm11::upperCaseAnswer);

    // A question is shown when an item of the list is chosen by mouse or
    // arrow keys, and again when the chosen item is clicked once more. The
    // list taking the focus marks an item current without choosing it.
    // The list shows a plain list of texts: a large subject costs one text
    // per identifier and no item object.
    m_questionIds = new QStringListModel(this);
    ui->lst1->setModel(m_questionIds);
    connect(ui->lst1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        lst1Click();
        if (m_pressInList)
            m_shownByPress = true;
    });
    connect(ui->lst1, &QListView::clicked, this, [this] {
        if (m_shownByPress)
            m_shownByPress = false;
        else
            lst1Click();
    });
    ui->lst1->viewport()->installEventFilter(this);

    setButtons(Buttons::Browsing);
    ui->mmo1->setFocus(); // where the tab order starts
}

TForm11::~TForm11() = default;

// ------------------------------------------------------------------ start-up

void TForm11::FormCreate()
{
    {
        TForm1 Form1(m_dm);
        Form1.exec();
        m_idstr = Form1.idstr();
    }
    if (m_idstr.isEmpty()) {
        m_terminate = true;
        return;
    }
    if (!tk::guarded(this, [this] { fillQuestionList(); }))
        return;
    editmode = 0;
}

// ------------------------------------------------------------- question list

void TForm11::fillQuestionList()
{
    // Read already sorted and listed at once: a large subject must not be
    // inserted item by item at sorted places.
    QStringList ids;
    auto list = [this, &ids] {
        const QSignalBlocker blocker(ui->lst1->selectionModel());
        m_questionIds->setStringList(ids);
    };
    try {
        m_dm.questionIdsAsText(m_idstr, ids);
    } catch (...) {
        list(); // the identifiers read before the failure stay listed
        throw;
    }
    list();
}

bool TForm11::addToQuestionList(const QString &id)
{
    // The first item that sorts after id. The copy of the list is let go
    // before the model changes, so that the change copies nothing.
    int row = 0;
    {
        const QStringList listed = m_questionIds->stringList();
        const auto after = std::upper_bound(listed.cbegin(), listed.cend(), id);
        if (after != listed.cbegin() && *(after - 1) == id)
            return false;
        row = int(after - listed.cbegin());
    }
    const QSignalBlocker blocker(ui->lst1->selectionModel());
    m_questionIds->insertRows(row, 1);
    m_questionIds->setData(m_questionIds->index(row), id);
    return true;
}

// ------------------------------------------------------------------- editing

void TForm11::setButtons(Buttons state)
{
    const bool browsing = state == Buttons::Browsing;
    ui->btn1->setEnabled(browsing);
    ui->btn3->setEnabled(browsing);
    ui->btn2->setEnabled(!browsing);
}

void TForm11::clearFields()
{
    ui->mmo1->clear();
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit4->clear();
    ui->Edit5->clear();
    ui->Edit6->clear();
}

void TForm11::btn1Click()
{
    tk::guarded(this, [this] {
        setButtons(Buttons::Editing);
        editmode = 0;
        clearFields();
        // Emptied before the lookup: should it fail, no earlier question's
        // identifier stays behind to be overwritten by the next save.
        ui->Label8->clear();
        const qint64 next = m_dm.largestQuestionId(m_idstr) + 1;
        ui->Label8->setText(QString::number(next));
    });
}

void TForm11::btn3Click()
{
    setButtons(Buttons::Editing);
    editmode = 1;
}

void TForm11::btn2Click()
{
    tk::guarded(this, [this] {
        const QString id = tk::trimmed(ui->Label8->text());
        if (id.isEmpty()) {
            tk::showMessage(this, QStringLiteral("没有题号,不能保存!请先出题,或在题目列表中选择题目。"));
            return;
        }
        const QStringList values{
            id,
            tk::trimmed(questionText()),
            tk::trimmed(ui->Edit1->text()),
            tk::trimmed(ui->Edit2->text()),
            tk::trimmed(ui->Edit4->text()),
            tk::trimmed(ui->Edit5->text()),
            tk::trimmed(ui->Edit6->text()),
        };
        m_dm.saveQuestion(m_idstr, values);
        setButtons(Buttons::Browsing);
        if (editmode == 0)
            addToQuestionList(id);
    });
}

void TForm11::lst1Click()
{
    const QModelIndexList chosen = ui->lst1->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    const QString id = chosen.first().data().toString();
    tk::guarded(this, [this, &id] {
        const QStringList row = m_dm.loadQuestion(m_idstr, id);
        ui->Label8->setText(row.value(0));
        setQuestionText(row.value(1));
        ui->Edit1->setText(row.value(2));
        ui->Edit2->setText(row.value(3));
        ui->Edit4->setText(row.value(4));
        ui->Edit5->setText(row.value(5));
        ui->Edit6->setText(row.value(6));
    });
}

bool TForm11::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lst1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_shownByPress = false;
            m_pressInList = true;
            break;
        case QEvent::MouseButtonRelease:
            m_pressInList = false;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The memo separates lines with paragraph marks; the stored text with CR LF.
QString TForm11::questionText() const
{
    QString text = ui->mmo1->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, storedLineBreak);
    return text;
}

void TForm11::setQuestionText(const QString &stored)
{
    QString text = stored;
    text.replace(storedLineBreak, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->mmo1->setPlainText(text);
}

// The answer letter field turns every letter into upper case as it is typed
// or pasted, keeping the cursor where it was.
void TForm11::upperCaseAnswer(const QString &typed)
{
    const QString upper = typed.toUpper();
    if (upper == typed)
        return;
    const int cursor = ui->Edit1->cursorPosition() + int(upper.size() - typed.size());
    ui->Edit1->setText(upper);
    ui->Edit1->setCursorPosition(std::clamp(cursor, 0, int(upper.size())));
}

// The identifier stands over the blanks of "第   题".
void TForm11::placeIdentifier()
{
    QFont font = ui->Label4->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    ui->Label8->setFont(font);
    // Spaced out a little so that the blanks leave room for a few digits.
    font.setLetterSpacing(QFont::AbsoluteSpacing,
                          QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * 0.6);
    ui->Label4->setFont(font);

    const QFontMetrics metrics(font);
    const QString caption = ui->Label4->text();
    const int gapStart = metrics.horizontalAdvance(caption.left(1));
    const int gapEnd = metrics.horizontalAdvance(caption.left(caption.size() - 1));
    QRect area = ui->Label4->geometry();
    ui->Label8->setGeometry(area.x() + gapStart, area.y(), gapEnd - gapStart, area.height());
    ui->Label8->raise();
}

// ============================================================= exchange file
//
// "导出" writes every question of the subject to a file the user names, and
// "导入" adds the question lines of a file to the subject, each line in a
// transaction of its own. The file format lives in tk::exchange; here are the
// dialogs, the progress window and what the user is told.

namespace {

// A modal progress window for work on the GUI thread that runs longer than a
// delay: it appears once the delay has passed, shows how far the work is and
// lets the user stop it. Short work never shows it.
class LongRun
{
public:
    // label takes %1 (lines done) and %2 (all lines, when total > 0).
    LongRun(QWidget *parent, int delayMs, QString label, int total)
        : m_parent(parent), m_delayMs(delayMs), m_label(std::move(label)), m_total(total)
    {
        m_clock.start();
    }

    // Reports the lines done so far; false once the user has stopped the run.
    bool step(int done)
    {
        // The clock is read every few steps only: a step per row of a large
        // run must cost next to nothing.
        if (m_calls++ % 64 != 0)
            return !m_dialog || !m_dialog->wasCanceled();
        const qint64 now = m_clock.elapsed();
        if (!m_dialog) {
            if (now < m_delayMs)
                return true;
            m_dialog = std::make_unique<QProgressDialog>(m_parent);
            m_dialog->setWindowTitle(tk::applicationTitle());
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->setCancelButtonText(QStringLiteral("中断"));
            m_dialog->setAutoReset(false);
            m_dialog->setAutoClose(false);
            m_dialog->setMinimumDuration(0);
            m_dialog->setRange(0, m_total); // 0..0: no end known, a busy bar
            m_dialog->show();
        } else if (now - m_shownAt < 100) {
            return !m_dialog->wasCanceled(); // a few updates a second are enough
        }
        m_shownAt = now;
        m_dialog->setLabelText(m_total > 0 ? m_label.arg(done).arg(m_total) : m_label.arg(done));
        if (m_total > 0)
            m_dialog->setValue(done);
        QCoreApplication::processEvents();
        return !m_dialog->wasCanceled();
    }

private:
    QWidget *m_parent;
    int m_delayMs;
    QString m_label;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_shownAt = 0;
    unsigned m_calls = 0;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

QString TForm11::chooseFile(FileDialog which)
{
    if (m_fileChooser)
        return m_fileChooser(which);

    // Each dialog is made once and kept, so that it opens where the last
    // choice in it was made during this run.
    const bool open = which == FileDialog::Open;
    QFileDialog *&dialog = open ? m_dlgOpen1 : m_dlgSave1;
    if (!dialog) {
        dialog = new QFileDialog(this, open ? QStringLiteral("导入文件") : QStringLiteral("导出文件"),
                                 QDir::homePath());
        dialog->setObjectName(open ? QStringLiteral("dlgOpen1") : QStringLiteral("dlgSave1"));
        dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!open) {
            dialog->setDefaultSuffix(QStringLiteral("csv"));
            // An existing file is replaced without a question.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        }
    }
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QString path = dialog->selectedFiles().value(0);
    dialog->selectFile(path);
    return path;
}

void TForm11::N2Click()
{
    tk::guarded(this, [this] {
        namespace ex = tk::exchange;
        // Every question is read before the dialog asks where to write them.
        ex::Encoder out;
        out.append(ex::headerLine(m_dm.GetFieldNames(m_idstr)) + QLatin1String("\r\n"));
        QStringList unfaithful; // identifiers of questions that do not read back as written
        bool stopped = false;
        int written = 0;
        {
            LongRun run(this, m_progressDelayMs, QStringLiteral("正在读取题目：已读 %1 道"), 0);
            written = m_dm.writeExportRows(m_idstr, out, unfaithful, [&](int rows) {
                stopped = !run.step(rows);
                return !stopped;
            });
        }
        if (stopped)
            return;

        const QString path = ex::withDefaultSuffix(chooseFile(FileDialog::Save));
        if (path.isEmpty())
            return;
        ex::writeFile(path, out.finish());
        tk::showMessage(this, ex::exportReport(written, unfaithful));
    });
}

void TForm11::N3Click()
{
    tk::guarded(this, [this] {
        namespace ex = tk::exchange;
        const QString path = chooseFile(FileDialog::Open);
        if (path.isEmpty())
            return;
        ex::ImportOutcome outcome;
        {
            std::optional<LongRun> run;
            TDataModule12::ImportProgress progress;
            progress.before = [&](int done, int total) {
                if (!run)
                    run.emplace(this, m_progressDelayMs, QStringLiteral("正在导入：第 %1 / %2 行"), total);
                return run->step(done);
            };
            // The whole file is read before the first line goes in; a file
            // that cannot be read changes nothing.
            outcome = m_dm.importFile(m_idstr, path, progress);
        }

        // The lines that went in stay, whatever happened after them.
        tk::guarded(this, [this] { fillQuestionList(); });
        if (outcome.stoppedBy)
            throw tk::Error(*outcome.stoppedBy + QLatin1Char('\n') + ex::importReport(outcome));
        tk::showMessage(this, ex::importReport(outcome));
    });
}
