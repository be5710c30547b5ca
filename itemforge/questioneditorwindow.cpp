#include "questioneditorwindow.h"
#include "ui_questioneditorwindow.h"

#include "dialogs.h"
#include "files/docxreader.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/paperreader.h"
#include "files/questionexport.h"
#include "files/texts.h"
#include "files/xlsxwriter.h"
#include "longrun.h"
#include "numbergap.h"
#include "programstart.h"
#include "questionanalysiswindow.h"
#include "questionkind.h"
#include "questionpreviewdialog.h"
#include "resultswindow.h"
#include "settings/importsetting.h"
#include "sheetpreviewdialog.h"
#include "studentanalysiswindow.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "store/subjectexport.h"
#include "store/subjectfile.h"
#include "subjectchooserdialog.h"
#include "textrules.h"
#include "titlebar.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QStringListModel>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// Stored question texts separate their lines with CR LF.
const QString storedLineBreak = QStringLiteral("\r\n");

// What the import asks, once, of a file whose fields a spreadsheet quoted:
// one record as it stands, and the values it goes in as without the quotes.
QString unquoteQuestion(const QString &exampleLine, const QStringList &becomes)
{
    static const char *const columns[] = { "标识", "题目", "标准答案", "A", "B", "C", "D" };
    QString text = QStringLiteral("文件里有字段用双引号括了起来，像电子表格保存的文件那样。\n\n例如这一行：\n");
    text += tk::oneLine(exampleLine, 200);
    text += QStringLiteral("\n\n去掉引号后是：\n");
    for (qsizetype i = 0; i < becomes.size() && i < qsizetype(std::size(columns)); ++i) {
        const QString &value = becomes.at(i);
        text += QString::fromUtf8(columns[i]) + QStringLiteral("：")
                + (value.isEmpty() ? QStringLiteral("（空）") : tk::oneLine(value, 80))
                + QLatin1Char('\n');
    }
    text += QStringLiteral("\n是否去掉引号？\nYes：去掉引号再导入；No：按原样导入，引号保留。");
    return text;
}

} // namespace

QuestionEditorWindow::QuestionEditorWindow(tk::QuestionBank &bank, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::QuestionEditorWindow>()), m_bank(bank)
{
    ui->setupUi(this);
    // Title and close button only (see closableTitleBar).
    setWindowFlags(closableTitleBar(Qt::Window));
    setFixedSize(size()); // the size the form is laid out for
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    // The fields show and save whole texts of any length: a line edit would
    // otherwise cut what it is given at 32,767 characters.
    for (QLineEdit *field : { ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6 })
        field->setMaxLength(std::numeric_limits<int>::max());

    setUpIdentifier();

    // A bank this run cannot write (said once at start-up) is shown, not
    // edited: the title says so, nothing can be typed, and every change is
    // refused at once with the reason.
    if (m_bank.writesRefused()) {
        setWindowTitle(windowTitle() + QStringLiteral("（只读）"));
        ui->mmo1->setReadOnly(true);
        for (QLineEdit *field : { ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6 })
            field->setReadOnly(true);
    }

    connect(ui->btn1, &QPushButton::clicked, this, &QuestionEditorWindow::newQuestion);
    connect(ui->btn3, &QPushButton::clicked, this, &QuestionEditorWindow::modifyQuestion);
    connect(ui->btn2, &QPushButton::clicked, this, &QuestionEditorWindow::saveQuestion);
    connect(ui->N3, &QAction::triggered, this, &QuestionEditorWindow::importFile);
    connect(ui->actPastePaper, &QAction::triggered, this, &QuestionEditorWindow::pastePaper);
    connect(ui->N2, &QAction::triggered, this, &QuestionEditorWindow::exportFile);
    connect(ui->Edit1, &QLineEdit::textEdited, this, &QuestionEditorWindow::upperCaseAnswer);
    // The kind follows the fields as they are typed and shown. A warning
    // refuses nothing: the save stores what the fields hold.
    for (QLineEdit *field : { ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6 })
        connect(field, &QLineEdit::textChanged, this, &QuestionEditorWindow::showKind);

    // A question is shown when an item of the list is chosen by mouse or
    // arrow keys, and again when the chosen item is clicked once more. The
    // list taking the focus marks an item current without choosing it.
    // The list shows a plain list of texts: a large subject costs one text
    // per identifier and no item object.
    m_questionIds = new QStringListModel(this);
    ui->lst1->setModel(m_questionIds);
    connect(ui->lst1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showChosenQuestion();
        if (m_pressInList)
            m_shownByPress = true;
    });
    connect(ui->lst1, &QListView::clicked, this, [this] {
        if (m_shownByPress)
            m_shownByPress = false;
        else
            showChosenQuestion();
    });
    ui->lst1->viewport()->installEventFilter(this);
    ui->pnlIdentifier->installEventFilter(this);

    addUpkeepMenus();

    setButtons(Buttons::Browsing);
    ui->mmo1->setFocus(); // where the tab order starts
}

QuestionEditorWindow::~QuestionEditorWindow() = default;

// ------------------------------------------------------------------ start-up

bool QuestionEditorWindow::chooseSubject()
{
    const QString subject = SubjectChooserDialog::choose(m_bank);
    if (subject.isEmpty())
        return false;
    openSubject(subject);
    return true;
}

void QuestionEditorWindow::openSubject(const QString &subject)
{
    m_subject = subject;
    tk::guarded(this, [this] {
        fillQuestionList();
        m_editMode = EditMode::New;
    });
}

// ------------------------------------------------------------- question list

void QuestionEditorWindow::fillQuestionList()
{
    // Read already sorted and listed at once: a large subject must not be
    // inserted item by item at sorted places.
    QStringList ids;
    auto list = [this, &ids] {
        const QSignalBlocker blocker(ui->lst1->selectionModel());
        m_questionIds->setStringList(ids);
    };
    try {
        m_bank.questionIdsInTextOrder(m_subject, ids);
    } catch (...) {
        list(); // the identifiers read before the failure stay listed
        throw;
    }
    list();
}

bool QuestionEditorWindow::addToQuestionList(const QString &id)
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

void QuestionEditorWindow::setButtons(Buttons state)
{
    const bool browsing = state == Buttons::Browsing;
    ui->btn1->setEnabled(browsing);
    ui->btn3->setEnabled(browsing);
    ui->btn2->setEnabled(!browsing);
}

void QuestionEditorWindow::clearFields()
{
    ui->mmo1->clear();
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit4->clear();
    ui->Edit5->clear();
    ui->Edit6->clear();
}

void QuestionEditorWindow::newQuestion()
{
    tk::guarded(this, [this] {
        // Refused before anything is typed.
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("出题")))
            return;
        setButtons(Buttons::Editing);
        m_editMode = EditMode::New;
        clearFields();
        // Emptied before the lookup: should it fail, no earlier question's
        // identifier stays behind to be overwritten by the next save.
        showIdentifier(QString());
        const qint64 next = m_bank.largestQuestionId(m_subject) + 1;
        showIdentifier(QString::number(next));
    });
}

void QuestionEditorWindow::modifyQuestion()
{
    if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("修改题目")))
        return;
    setButtons(Buttons::Editing);
    m_editMode = EditMode::Modify;
}

void QuestionEditorWindow::saveQuestion()
{
    tk::guarded(this, [this] {
        const QString id = tk::trimmed(ui->Label8->text());
        if (id.isEmpty()) {
            tk::showMessage(this, QStringLiteral("没有题号,不能保存!请先出题,或在题目列表中选择题目。"));
            return;
        }
        tk::Question question;
        question.id = id;
        question.text = tk::trimmed(questionText());
        question.answer = tk::trimmed(ui->Edit1->text());
        question.options = { tk::trimmed(ui->Edit2->text()), tk::trimmed(ui->Edit4->text()),
                             tk::trimmed(ui->Edit5->text()), tk::trimmed(ui->Edit6->text()) };
        m_bank.saveQuestion(m_subject, question);
        setButtons(Buttons::Browsing);
        if (m_editMode == EditMode::New)
            addToQuestionList(id);
    });
}

void QuestionEditorWindow::showChosenQuestion()
{
    const QModelIndexList chosen = ui->lst1->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    const QString id = chosen.first().data().toString();
    tk::guarded(this, [this, &id] {
        // A row gone meanwhile shows as empty fields.
        const tk::Question question = m_bank.question(m_subject, id).value_or(tk::Question());
        showIdentifier(question.id);
        setQuestionText(question.text);
        ui->Edit1->setText(question.answer);
        ui->Edit2->setText(question.options[0]);
        ui->Edit4->setText(question.options[1]);
        ui->Edit5->setText(question.options[2]);
        ui->Edit6->setText(question.options[3]);
    });
}

bool QuestionEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pnlIdentifier && event->type() == QEvent::Resize)
        placeIdentifier(); // the room the pair may take has changed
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

// The memo separates paragraphs (Enter) with paragraph separators and keeps
// a line break typed as Shift+Enter as a line separator inside its
// paragraph; the stored text has CR LF for either.
QString QuestionEditorWindow::questionText() const
{
    const QString raw = ui->mmo1->document()->toRawText();
    QString text;
    text.reserve(raw.size());
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += storedLineBreak;
        else
            text += c;
    }
    return text;
}

// Stored line breaks may be CR LF, LF or CR (texts from elsewhere): each
// shows as one line break.
void QuestionEditorWindow::setQuestionText(const QString &stored)
{
    QString text = stored;
    text.replace(storedLineBreak, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->mmo1->setPlainText(text);
}

// The answer letter field turns every letter into upper case as it is typed
// or pasted, keeping the cursor where it was.
void QuestionEditorWindow::upperCaseAnswer(const QString &typed)
{
    const QString upper = typed.toUpper();
    if (upper == typed)
        return;
    const int cursor = ui->Edit1->cursorPosition() + int(upper.size() - typed.size());
    ui->Edit1->setText(upper);
    ui->Edit1->setCursorPosition(std::clamp(cursor, 0, int(upper.size())));
}

void QuestionEditorWindow::showKind()
{
    const QString answer = ui->Edit1->text();
    const QString options[4] = { ui->Edit2->text(), ui->Edit4->text(), ui->Edit5->text(),
                                 ui->Edit6->text() };
    const bool blank = answer.isEmpty() && std::all_of(std::begin(options), std::end(options),
                                                       [](const QString &o) { return o.isEmpty(); });
    if (blank) {
        ui->lblKind->clear();
        ui->lblAnswerWarning->clear();
        return;
    }
    const tk::AnswerKey key = tk::answerKey(answer, options[0], options[1], options[2], options[3]);
    ui->lblKind->setText(tk::kindName(key.kind));
    QStringList warnings;
    if (!key.hasAnswer())
        warnings << QStringLiteral("标准答案应为 A–D，多选如 AC");
    if (!key.emptyOptions.isEmpty()) {
        QStringList letters;
        for (const QChar letter : key.emptyOptions)
            letters << QString(letter);
        warnings << QStringLiteral("选项 %1 为空").arg(letters.join(QStringLiteral("、")));
    }
    ui->lblAnswerWarning->setText(warnings.join(QStringLiteral("；")));
}

// ---------------------------------------------------------------- identifier
//
// The identifier stands in the blanks of "第   题" (tk::numberGap), so that
// the pair reads 第, identifier, 题. The caption's text stays as it is; its
// letters are spaced apart just enough for the blanks to hold the identifier
// with clear space on either side, so the gap grows with the identifier. The
// smallest spacing keeps room for a few digits.

void QuestionEditorWindow::setUpIdentifier()
{
    QFont font = ui->Label4->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    ui->Label8->setFont(font);
    ui->Label4->setFont(font);
    ui->Label4->move(0, 0);
    placeIdentifier();
}

void QuestionEditorWindow::showIdentifier(const QString &id)
{
    ui->Label8->setText(id);
    placeIdentifier();
}

void QuestionEditorWindow::placeIdentifier()
{
    QLabel *caption = ui->Label4;
    QLabel *identifier = ui->Label8;
    const QString text = caption->text(); // 第, the blanks, 题
    if (text.size() < 3)
        return;

    const QFontMetricsF plain(identifier->font());
    const qreal digit = plain.horizontalAdvance(QLatin1Char('0'));
    // Empty space kept on either side of the identifier, and two pixels
    // more for rounding to whole pixels.
    const qreal clear = digit * 0.6;
    const qreal wanted = plain.horizontalAdvance(identifier->text()) + 2 * clear + 2;
    // The caption never grows past its panel: an identifier too long for
    // the window shows its beginning, and whole as its tooltip.
    const qreal room = ui->pnlIdentifier->width() - 2;
    const tk::NumberGap gap = tk::numberGap(text, identifier->font(), wanted, digit * 0.6, room);
    caption->setFont(gap.frameFont);
    const int height = ui->pnlIdentifier->height();
    caption->setGeometry(0, 0, int(std::ceil(gap.textWidth)) + 2, height);

    // The identifier takes the gap, centred in it; one too long for it is
    // cut short of the clear space before 题.
    const qreal gapStart = gap.gapLeft;
    const qreal gapEnd = gap.gapLeft + gap.gapWidth;
    const int left = int(std::ceil(gapStart + (gap.fits ? 0 : clear)));
    const int right = int(std::floor(gapEnd - (gap.fits ? 0 : clear)));
    identifier->setGeometry(left, 0, std::max(0, right - left), height);
    identifier->setAlignment(gap.fits ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    identifier->setToolTip(gap.fits ? QString() : identifier->text());
    identifier->raise();
}

// ================================================== importing and exporting
//
// "导出" writes every question of the subject to a file the user names, in
// the type chosen in its dialog: the exchange file (tk::exportSubject), an
// Excel workbook or one of Moodle's formats. "导入" adds the questions of a
// file to the subject, each in a transaction of its own: an exchange file
// line by line as it always was (tk::importSubject); a sheet, a file of
// Moodle's formats or a test paper after its preview (tk::importSheet,
// tk::importQuestions). "粘贴试题" takes a test paper's text from the
// clipboard through the same preview. Here are the dialogs, the progress
// window and what the user is told.

namespace {

// The types "导出文件" offers, in the order of its list; the first is the
// exchange file, which lists every file as the exchange file's dialog did.
struct TypeEntry
{
    QuestionEditorWindow::FileType type;
    const char *name;     // as the teacher knows the type
    const char *patterns; // of the dialog's filter
    const char *suffix;   // given to a name typed without one
    QString filter() const { return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name), QLatin1String(patterns)); }
};
const TypeEntry fileTypes[] = {
    { QuestionEditorWindow::FileType::Exchange, "交换文件 .csv", "*", "csv" },
    { QuestionEditorWindow::FileType::Workbook, "Excel 工作簿", "*.xlsx", "xlsx" },
    { QuestionEditorWindow::FileType::MoodleXml, "Moodle XML", "*.xml", "xml" },
    { QuestionEditorWindow::FileType::Gift, "GIFT", "*.txt *.gift", "txt" },
    { QuestionEditorWindow::FileType::Aiken, "Aiken", "*.txt", "txt" },
};

QStringList typeFilters()
{
    QStringList filters;
    for (const TypeEntry &e : fileTypes)
        filters << e.filter();
    return filters;
}

const TypeEntry &entryOf(QuestionEditorWindow::FileType type)
{
    for (const TypeEntry &e : fileTypes)
        if (e.type == type)
            return e;
    return fileTypes[0];
}

// A name typed without an extension gets the type's.
QString withSuffixOf(const QString &path, QuestionEditorWindow::FileType type)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QLatin1String(entryOf(type).suffix);
}

tk::files::ExportFormat moodleFormat(QuestionEditorWindow::FileType type)
{
    switch (type) {
    case QuestionEditorWindow::FileType::Gift:
        return tk::files::ExportFormat::Gift;
    case QuestionEditorWindow::FileType::Aiken:
        return tk::files::ExportFormat::Aiken;
    default:
        return tk::files::ExportFormat::MoodleXml;
    }
}

// At most this many lines of a list go into a box.
constexpr int boxListLimit = 20;

QString listedLines(const QStringList &lines)
{
    QString text = lines.mid(0, boxListLimit).join(u'\n');
    if (lines.size() > boxListLimit)
        text += u'\n' + tk::files::texts::listCut(int(lines.size()) - boxListLimit);
    return text;
}

// The box asked once, at the first question whose identifier the subject
// holds already.
QString existingQuestion(const QString &identifier, const tk::files::SourcePlace &place)
{
    const QString where = tk::files::texts::placeText(place.part, place.line, place.name);
    return QStringLiteral("%1的题，标识“%2”在本科目里已经有了；文件里可能还有这样的题。\n\n"
                          "Yes：照样导入，和已有的题放在一起（同一个标识会有几道题）；\n"
                          "No：标识已有的题都不导入。")
            .arg(where.isEmpty() ? QStringLiteral("文件里") : where, tk::oneLine(identifier, 40));
}

} // namespace

QuestionEditorWindow::FileType QuestionEditorWindow::typeOfName(const QString &path, FileType chosen)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        return FileType::Exchange;
    if (suffix == u"xlsx")
        return FileType::Workbook;
    if (suffix == u"xml")
        return FileType::MoodleXml;
    if (suffix == u"gift")
        return FileType::Gift;
    return chosen;
}

QuestionEditorWindow::FileChoice QuestionEditorWindow::chooseFile(FileDialog which)
{
    if (m_fileChooser)
        return m_fileChooser(which);

    // Each dialog is made once and kept, so that it opens where the last
    // choice in it was made during this run, with the type chosen last.
    const bool open = which == FileDialog::Open;
    QFileDialog *&dialog = open ? m_dlgOpen1 : m_dlgSave1;
    if (!dialog) {
        dialog = new QFileDialog(this, open ? QStringLiteral("导入文件") : QStringLiteral("导出文件"),
                                 QDir::homePath());
        dialog->setObjectName(open ? QStringLiteral("dlgOpen1") : QStringLiteral("dlgSave1"));
        dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!open) {
            const QStringList filters = typeFilters();
            dialog->setNameFilters(filters);
            dialog->setDefaultSuffix(QStringLiteral("csv"));
            // The extension of the type chosen goes to a name typed without one.
            connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters](const QString &filter) {
                const qsizetype i = filters.indexOf(filter);
                if (i >= 0)
                    dialog->setDefaultSuffix(QLatin1String(fileTypes[i].suffix));
            });
            // An existing file is replaced without a question.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        }
    }
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QString path = dialog->selectedFiles().value(0);
    dialog->selectFile(path);
    FileChoice choice(path);
    if (!open) {
        const qsizetype i = typeFilters().indexOf(dialog->selectedNameFilter());
        if (i >= 0)
            choice.type = fileTypes[i].type;
    }
    return choice;
}

void QuestionEditorWindow::exportFile()
{
    tk::guarded(this, [this] {
        namespace ex = tk::exchange;
        // Every question is read before the dialog asks where to write them.
        tk::SubjectExport read;
        {
            tk::LongRun run(this, m_progressDelayMs, QStringLiteral("正在读取题目：已读 %1 道"), 0);
            read = tk::exportSubject(m_bank, m_subject, [&run](int rows) { return run.step(rows); });
        }
        if (read.stopped)
            return;

        const FileChoice choice = chooseFile(FileDialog::Save);
        if (choice.path.isEmpty())
            return;
        const FileType type = typeOfName(choice.path, choice.type);
        if (type == FileType::Exchange) {
            const QString path = ex::withDefaultSuffix(choice.path);
            ex::writeFile(path, read.bytes);
            tk::showMessage(this, ex::exportReport(read.written, read.unfaithful));
        } else if (type == FileType::Workbook) {
            exportWorkbook(withSuffixOf(choice.path, type));
        } else {
            exportMoodleFormat(withSuffixOf(choice.path, type), type);
        }
    });
}

void QuestionEditorWindow::exportWorkbook(const QString &path)
{
    tk::SubjectWorkbook book;
    {
        tk::LongRun run(this, m_progressDelayMs, QStringLiteral("正在写工作簿：已写 %1 道"), 0);
        book = tk::exportSubjectWorkbook(m_bank, m_subject, [&run](int rows) { return run.step(rows); });
    }
    if (book.stopped)
        return;
    if (!book.tooLong.isEmpty()) {
        QStringList lines;
        for (const QString &id : std::as_const(book.tooLong))
            lines << QStringLiteral("标识 %1").arg(tk::oneLine(id, 40));
        const QString text =
                QStringLiteral("有 %1 道题的内容超过 %2 个字符，Excel 和 WPS 打开这个工作簿时会把它们截短"
                               "（本程序导入时仍能完整读回）：\n")
                        .arg(book.tooLong.size())
                        .arg(tk::files::excelCellLimit)
                + listedLines(lines)
                + QStringLiteral("\n\n仍然写入这个工作簿吗？\nYes：写入；No：不写入。");
        if (!tk::askYesNo(this, text))
            return;
    }
    tk::exchange::writeFile(path, book.bytes);
    tk::showMessage(this, QStringLiteral("导出成功"));
}

void QuestionEditorWindow::exportMoodleFormat(const QString &path, FileType type)
{
    namespace fs = tk::files;
    const fs::ExportFormat format = moodleFormat(type);
    const QList<tk::Question> questions = tk::subjectQuestions(m_bank, m_subject);
    const fs::ExportResult result = fs::exportQuestions(format, questions, m_subject);
    const QString name = QString::fromUtf8(entryOf(type).name);
    if (!result.issues.isEmpty() || !result.fileNotes.isEmpty()) {
        QStringList lines;
        for (const fs::ExportIssue &issue : result.issues)
            lines << QStringLiteral("标识 %1：%2%3")
                             .arg(tk::oneLine(issue.identifier, 40), issue.why,
                                  issue.leftOut ? QStringLiteral("（这道题不写入）") : QString());
        QString text = QStringLiteral("导出为 %1 时：").arg(name);
        if (!lines.isEmpty())
            text += QStringLiteral("\n有 %1 处这种格式不能原样保存：\n").arg(lines.size()) + listedLines(lines);
        if (!result.fileNotes.isEmpty())
            text += u'\n' + result.fileNotes.join(u'\n');
        text += QStringLiteral("\n\n仍然写入这个文件吗？\nYes：写入；No：不写入。");
        if (!tk::askYesNo(this, text))
            return;
    }
    tk::exchange::writeFile(path, result.bytes);
    const int notWritten = int(questions.size()) - result.written;
    tk::showMessage(this, notWritten > 0 ? QStringLiteral("导出成功：写入了 %1 道题，%2 道题没有写入。")
                                                   .arg(result.written)
                                                   .arg(notWritten)
                                         : QStringLiteral("导出成功"));
}

void QuestionEditorWindow::importFile()
{
    tk::guarded(this, [this] {
        namespace fs = tk::files;
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("导入题目")))
            return;
        const QString path = chooseFile(FileDialog::Open).path;
        if (path.isEmpty())
            return;
        // By the file's name and first bytes; a file that cannot be read
        // changes nothing.
        const fs::FileFormat format = fs::detectFileFormat(path);
        switch (format) {
        case fs::FileFormat::Exchange:
            importExchangeFile(path);
            return;
        case fs::FileFormat::Xlsx:
        case fs::FileFormat::Ods:
        case fs::FileFormat::DelimitedText:
            importSheetFile(path, format);
            return;
        case fs::FileFormat::MoodleXml:
        case fs::FileFormat::Gift:
        case fs::FileFormat::Aiken:
            importQuestionFile(path, format);
            return;
        case fs::FileFormat::Docx:
        case fs::FileFormat::PaperText:
            importPaper(QStringLiteral("导入试卷 - %1").arg(QFileInfo(path).fileName()),
                        QStringLiteral("文件：%1（%2）").arg(QDir::toNativeSeparators(path), fs::formatName(format)),
                        format == fs::FileFormat::Docx ? fs::readDocxFile(path) : fs::readPaperFile(path));
            return;
        case fs::FileFormat::Unknown:
            break;
        }
        throw tk::Error(QStringLiteral("不能导入“%1”：它不是交换文件、表格文件（.xlsx、.ods、.csv、.txt）、"
                                       "Moodle 的题目文件（Moodle XML、GIFT、Aiken）或试卷（.docx、.txt）")
                                .arg(QDir::toNativeSeparators(path)));
    });
}

void QuestionEditorWindow::pastePaper()
{
    tk::guarded(this, [this] {
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("导入题目")))
            return;
        // Read as a paper whatever it holds: the preview says what became
        // no question and why.
        const QString text = QGuiApplication::clipboard()->text();
        if (text.trimmed().isEmpty()) {
            tk::showMessage(this, QStringLiteral("剪贴板里没有文字。先在 Word、WPS 或记事本里选中试卷的内容并复制，"
                                                 "再选“粘贴试题”。"));
            return;
        }
        tk::files::Paper paper = tk::files::readPaperText(text);
        const int lines = paper.lines.count();
        importPaper(QStringLiteral("粘贴试题"), QStringLiteral("从剪贴板粘贴的试卷，共 %1 行").arg(lines), std::move(paper));
    });
}

void QuestionEditorWindow::importExchangeFile(const QString &path)
{
    namespace ex = tk::exchange;
    ex::ImportOutcome outcome;
    {
        std::optional<tk::LongRun> run;
        tk::ImportProgress progress;
        progress.before = [&](int done, int total) {
            if (!run)
                run.emplace(this, m_progressDelayMs, QStringLiteral("正在导入：第 %1 / %2 行"), total);
            return run->step(done);
        };
        // A file a spreadsheet saved with its texts quoted: the user
        // decides, once, whether the quotes go (Yes, the default) or
        // are stored as they stand.
        progress.unquote = [this](const QString &exampleLine, const QStringList &becomes) {
            return tk::askYesNo(this, unquoteQuestion(exampleLine, becomes));
        };
        // The whole file is read before the first line goes in; a file
        // that cannot be read changes nothing.
        outcome = tk::importSubject(m_bank, m_subject, path, progress);
    }

    // The lines that went in stay, whatever happened after them.
    tk::guarded(this, [this] { fillQuestionList(); });
    if (outcome.stoppedBy)
        throw tk::Error(*outcome.stoppedBy + QLatin1Char('\n') + ex::importReport(outcome));
    tk::showMessage(this, ex::importReport(outcome));
}

void QuestionEditorWindow::importSheetFile(const QString &path, tk::files::FileFormat format)
{
    namespace fs = tk::files;
    const fs::SheetFormat sheetFormat = format == fs::FileFormat::Xlsx ? fs::SheetFormat::Xlsx
            : format == fs::FileFormat::Ods                             ? fs::SheetFormat::Ods
                                                                        : fs::SheetFormat::Text;
    const tk::ImportSetting setting(m_bank.programDir());
    SheetPreviewDialog preview(path, tk::exchange::readFile(path), sheetFormat, m_bank.largestQuestionId(m_subject),
                               setting.read(), this);
    if (preview.exec() != QDialog::Accepted)
        return;

    // Remembered for the next import; a settings file this run cannot
    // write costs only that.
    QString afterReport;
    try {
        setting.write(preview.toRemember());
    } catch (const tk::Error &e) {
        afterReport = QStringLiteral("这次每一列的用途没能记下，下次导入时要重新选择：%1").arg(e.message());
    }
    runQuestionImport(
            QStringLiteral("正在导入：第 %1 / %2 行"),
            [&](const tk::QuestionImportProgress &progress) {
                return tk::importSheet(m_bank, m_subject, preview.source(), preview.sheet(), preview.mapping(),
                                       tk::ExistingIdentifiers::Ask, progress);
            },
            afterReport);
}

void QuestionEditorWindow::importQuestionFile(const QString &path, tk::files::FileFormat format)
{
    namespace fs = tk::files;
    const fs::ReadOutcome read = fs::readMoodleFormat(format, path);
    const QString what = QStringLiteral("文件：%1（%2）").arg(QDir::toNativeSeparators(path), fs::formatName(format));
    QuestionPreviewDialog preview(what, read, m_bank.largestQuestionId(m_subject), this);
    if (preview.exec() != QDialog::Accepted)
        return;
    const fs::ReadOutcome chosen = preview.chosen();
    runQuestionImport(QStringLiteral("正在导入：第 %1 / %2 道题"), [&](const tk::QuestionImportProgress &progress) {
        return tk::importQuestions(m_bank, m_subject, chosen, tk::ExistingIdentifiers::Ask, progress);
    });
}

void QuestionEditorWindow::importPaper(const QString &title, const QString &what, tk::files::Paper paper)
{
    QuestionPreviewDialog preview(what, std::move(paper), m_bank.largestQuestionId(m_subject), this);
    preview.setWindowTitle(title);
    if (preview.exec() != QDialog::Accepted)
        return;
    const tk::files::ReadOutcome chosen = preview.chosen();
    runQuestionImport(QStringLiteral("正在导入：第 %1 / %2 道题"), [&](const tk::QuestionImportProgress &progress) {
        return tk::importQuestions(m_bank, m_subject, chosen, tk::ExistingIdentifiers::Ask, progress);
    });
}

void QuestionEditorWindow::runQuestionImport(
        const QString &progressLabel,
        const std::function<tk::QuestionImportOutcome(const tk::QuestionImportProgress &)> &import,
        const QString &afterReport)
{
    tk::QuestionImportOutcome outcome;
    {
        std::optional<tk::LongRun> run;
        tk::QuestionImportProgress progress;
        progress.before = [&](int done, int total) {
            if (!run)
                run.emplace(this, m_progressDelayMs,
                            total > 0 ? progressLabel : QStringLiteral("正在导入：已处理 %1 行"), total);
            return run->step(done);
        };
        // Asked once, at the first such question; the answer holds for
        // every later one.
        progress.existing = [this](const QString &identifier, const tk::files::SourcePlace &place) {
            return tk::askYesNo(this, existingQuestion(identifier, place));
        };
        outcome = import(progress);
    }

    // What went in stays, whatever happened after it.
    tk::guarded(this, [this] { fillQuestionList(); });
    QString report = tk::importReport(outcome);
    if (!afterReport.isEmpty())
        report += QStringLiteral("\n\n") + afterReport;
    if (outcome.stoppedBy)
        throw tk::Error(report);
    tk::showMessage(this, report);
}

// ================================================== results, deleting, finding
//
// Two menus after "导入导出": "成绩" opens the results window; "编辑" deletes
// the question shown or the whole subject, each after a confirmation, and
// finds questions by a text in their question or options.

namespace {

// A key first, then the platform's keys for the same command.
QList<QKeySequence> withKey(const QKeySequence &key, QKeySequence::StandardKey command)
{
    QList<QKeySequence> keys{ key };
    for (const QKeySequence &k : QKeySequence::keyBindings(command))
        if (!keys.contains(k))
            keys << k;
    return keys;
}

} // namespace

void QuestionEditorWindow::addUpkeepMenus()
{
    QMenu *results = ui->MainMenu1->addMenu(QStringLiteral("成绩"));
    results->setObjectName(QStringLiteral("mnuResults"));
    QAction *show = results->addAction(QStringLiteral("成绩查询"));
    show->setObjectName(QStringLiteral("actResults"));
    connect(show, &QAction::triggered, this, &QuestionEditorWindow::showResults);
    QAction *questions = results->addAction(QStringLiteral("题目分析"));
    questions->setObjectName(QStringLiteral("actQuestionAnalysis"));
    connect(questions, &QAction::triggered, this, &QuestionEditorWindow::showQuestionAnalysis);
    QAction *students = results->addAction(QStringLiteral("学生分析"));
    students->setObjectName(QStringLiteral("actStudentAnalysis"));
    connect(students, &QAction::triggered, this, &QuestionEditorWindow::showStudentAnalysis);

    QMenu *edit = ui->MainMenu1->addMenu(QStringLiteral("编辑"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    struct Entry
    {
        const char *name;
        const char *text;
        QList<QKeySequence> keys;
        void (QuestionEditorWindow::*slot)();
    };
    const Entry entries[] = {
        { "actDeleteQuestion", "删除本题", {}, &QuestionEditorWindow::deleteQuestion },
        { "actDeleteSubject", "删除本科目", {}, &QuestionEditorWindow::deleteSubject },
        { nullptr, nullptr, {}, nullptr },
        // F3 and Shift+F3 on every platform, besides the platform's own keys.
        { "actFind", "查找...", QKeySequence::keyBindings(QKeySequence::Find),
          &QuestionEditorWindow::findQuestions },
        { "actFindNext", "查找下一个",
          withKey(QKeySequence(Qt::Key_F3), QKeySequence::FindNext),
          &QuestionEditorWindow::findNext },
        { "actFindPrevious", "查找上一个",
          withKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence::FindPrevious),
          &QuestionEditorWindow::findPrevious },
    };
    for (const Entry &e : entries) {
        if (!e.name) {
            edit->addSeparator();
            continue;
        }
        QAction *action = edit->addAction(QString::fromUtf8(e.text));
        action->setObjectName(QLatin1String(e.name));
        action->setShortcuts(e.keys);
        connect(action, &QAction::triggered, this, e.slot);
    }
}

void QuestionEditorWindow::showResults()
{
    tk::guarded(this, [this] {
        if (!m_results)
            m_results = new ResultsWindow(m_bank, this);
        m_results->show();
        m_results->raise();
        m_results->activateWindow();
        m_results->reload();
    });
}

void QuestionEditorWindow::showQuestionAnalysis()
{
    tk::guarded(this, [this] {
        if (!m_questionAnalysis) {
            m_questionAnalysis = new QuestionAnalysisWindow(m_bank, this);
            m_questionAnalysis->setOpener([this](const QString &id) { showQuestion(id); });
        }
        m_questionAnalysis->setSubject(m_subject);
        m_questionAnalysis->show();
        m_questionAnalysis->raise();
        m_questionAnalysis->activateWindow();
        m_questionAnalysis->analyse();
    });
}

void QuestionEditorWindow::showStudentAnalysis()
{
    tk::guarded(this, [this] {
        if (!m_studentAnalysis) {
            m_studentAnalysis = new StudentAnalysisWindow(m_bank, this);
            m_studentAnalysis->setOpener([this](const QString &id) { showQuestion(id); });
        }
        m_studentAnalysis->setSubject(m_subject);
        m_studentAnalysis->show();
        m_studentAnalysis->raise();
        m_studentAnalysis->activateWindow();
        m_studentAnalysis->analyse();
    });
}

bool QuestionEditorWindow::showQuestion(const QString &id)
{
    const QStringList listed = m_questionIds->stringList();
    const qsizetype row = listed.indexOf(id);
    if (row < 0) {
        tk::showMessage(this, QStringLiteral("当前科目中没有第 %1 题。").arg(id));
        return false;
    }
    const QModelIndex index = m_questionIds->index(int(row));
    ui->lst1->scrollTo(index);
    ui->lst1->setCurrentIndex(index); // shows the question
    raise();
    activateWindow();
    return true;
}

void QuestionEditorWindow::deleteQuestion()
{
    tk::guarded(this, [this] {
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("删除题目")))
            return;
        const QString id = tk::trimmed(ui->Label8->text());
        const QStringList listed = m_questionIds->stringList();
        const auto at = std::lower_bound(listed.cbegin(), listed.cend(), id);
        if (id.isEmpty() || at == listed.cend() || *at != id) {
            tk::showMessage(this, QStringLiteral("请先在题目列表中选择要删除的题目。"));
            return;
        }
        // Every item of the identifier: the list has one per row.
        const int row = int(at - listed.cbegin());
        const int rows = int(std::upper_bound(at, listed.cend(), id) - at);
        if (!tk::askYesNo(this, QStringLiteral("确定要删除第 %1 题吗？删除后不能恢复。").arg(id)))
            return;
        m_bank.deleteQuestion(m_subject, id);
        {
            // No item stays chosen, and none becomes chosen in its place.
            const QSignalBlocker blocker(ui->lst1->selectionModel());
            ui->lst1->selectionModel()->clear();
            m_questionIds->removeRows(row, rows);
        }
        clearFields();
        showIdentifier(QString());
        setButtons(Buttons::Browsing);
        m_editMode = EditMode::New;
    });
}

void QuestionEditorWindow::deleteSubject()
{
    tk::guarded(this, [this] {
        if (tk::refusedAsReadOnly(this, m_bank, QStringLiteral("删除科目")))
            return;
        if (!SubjectChooserDialog::confirmDeletion(this, m_bank, m_subject))
            return;
        m_bank.deleteSubject(m_subject);
        // The editor works on no subject now: it empties, and the chooser
        // asks for the next one, as at start-up. Closed without one, the
        // editor closes too.
        m_subject.clear();
        {
            const QSignalBlocker blocker(ui->lst1->selectionModel());
            m_questionIds->setStringList({});
        }
        clearFields();
        showIdentifier(QString());
        setButtons(Buttons::Browsing);
        m_editMode = EditMode::New;
        m_matches.clear();
        if (!chooseSubject())
            close();
    });
}

void QuestionEditorWindow::findQuestions()
{
    tk::guarded(this, [this] {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("dlgFind"));
        ask.setWindowFlags(closableTitleBar(Qt::Dialog));
        ask.setWindowTitle(QStringLiteral("查找"));
        ask.setLabelText(QStringLiteral("查找题目或选项中含有的文字:"));
        ask.setTextValue(m_findText);
        ask.setOkButtonText(QStringLiteral("查找"));
        ask.setCancelButtonText(QStringLiteral("取消"));
        ask.setMinimumWidth(ask.fontMetrics().averageCharWidth() * 50); // room for a phrase
        if (ask.exec() != QDialog::Accepted || ask.textValue().isEmpty())
            return;
        m_findText = ask.textValue();
        const QStringList found = m_bank.findQuestions(m_subject, m_findText);
        m_matches = QSet<QString>(found.cbegin(), found.cend());
        if (!stepToMatch(+1, true))
            tk::showMessage(this, QStringLiteral("没有找到含有“%1”的题目。").arg(m_findText));
    });
}

void QuestionEditorWindow::findNext()
{
    if (m_findText.isEmpty()) {
        findQuestions();
        return;
    }
    tk::guarded(this, [this] {
        if (!stepToMatch(+1, false))
            tk::showMessage(this, QStringLiteral("没有找到含有“%1”的题目。").arg(m_findText));
    });
}

void QuestionEditorWindow::findPrevious()
{
    if (m_findText.isEmpty()) {
        findQuestions();
        return;
    }
    tk::guarded(this, [this] {
        if (!stepToMatch(-1, false))
            tk::showMessage(this, QStringLiteral("没有找到含有“%1”的题目。").arg(m_findText));
    });
}

bool QuestionEditorWindow::stepToMatch(int direction, bool fromCurrent)
{
    const QStringList listed = m_questionIds->stringList();
    const int n = int(listed.size());
    if (n == 0 || m_matches.isEmpty())
        return false;
    const QModelIndexList chosen = ui->lst1->selectionModel()->selectedIndexes();
    const int current = chosen.isEmpty() ? -1 : chosen.first().row();
    int start = 0;
    if (current < 0)
        start = direction > 0 ? 0 : n - 1;
    else
        start = fromCurrent ? current : current + direction;
    // A question with several rows is listed once per row; the step goes
    // to the next other question.
    const QString currentId = current >= 0 ? listed.at(current) : QString();
    for (int k = 0; k < n; ++k) {
        const int row = ((start + direction * k) % n + n) % n;
        const QString &id = listed.at(row);
        if (!m_matches.contains(id) || (!fromCurrent && current >= 0 && id == currentId))
            continue;
        const QModelIndex index = m_questionIds->index(row);
        ui->lst1->scrollTo(index);
        ui->lst1->setCurrentIndex(index); // shows the question
        return true;
    }
    // The one question found is the one shown.
    return current >= 0 && m_matches.contains(currentId);
}
