#pragma once

#include <QMainWindow>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QFileDialog;
class QStringListModel;
class QuestionAnalysisWindow;
class ResultsWindow;
class StudentAnalysisWindow;
namespace tk {
class QuestionBank;
struct QuestionImportOutcome;
struct QuestionImportProgress;
namespace files {
enum class FileFormat;
struct Paper;
}
}
namespace Ui {
class QuestionEditorWindow;
}

// The question editor, the tool's main window. It works on the one subject
// chosen at start-up: number and enter a new question, show a stored one from
// the question list, modify it and save it; the menu moves the subject's
// questions out to and in from an exchange file and other programs' files,
// and takes in a test paper pasted from the clipboard.
class QuestionEditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit QuestionEditorWindow(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~QuestionEditorWindow() override;

    // Start-up, run by the entry right after construction, before the window
    // shows: the subject chooser (modal), then the question list. False when
    // the chooser closed without a subject: nothing is loaded and the program
    // is to end.
    bool chooseSubject();
    // Lists the questions of a subject already chosen (the program shows the
    // chooser before it builds this window).
    void openSubject(const QString &subject);

    // The chosen subject: its name is also the table every statement addresses.
    const QString &subject() const { return m_subject; }

    // Shows the question of the identifier, chosen in the list, and brings
    // the window up: the analysis windows' double-click. False when the
    // subject no longer lists it.
    bool showQuestion(const QString &id);

    // Refills the question list from the subject's rows: one item per row,
    // sorted as text ("1", "10", "11", "2"). On a failing statement the
    // identifiers read before it stay listed and the error is thrown on.
    void fillQuestionList();

    // What "保 存" does with the fields: store a new question (and list it),
    // or store the shown question again.
    enum class EditMode { New, Modify };
    EditMode editMode() const { return m_editMode; }

    // ---- importing and exporting

    // Which file dialog is asked: "导入文件" (dlgOpen1) or "导出文件" (dlgSave1).
    enum class FileDialog { Open, Save };
    // What "导出" writes, by the file type chosen in its dialog: the
    // exchange file (the dialog's first type), an Excel workbook, or one of
    // Moodle's formats.
    enum class FileType { Exchange, Workbook, MoodleXml, Gift, Aiken };
    // A dialog's answer: the chosen path (empty when cancelled) and, for
    // "导出文件", the file type chosen.
    struct FileChoice
    {
        FileChoice() = default;
        FileChoice(QString chosenPath, FileType chosenType = FileType::Exchange)
            : path(std::move(chosenPath)), type(chosenType)
        {
        }
        QString path;
        FileType type = FileType::Exchange;
    };
    using FileChooser = std::function<FileChoice(FileDialog)>;
    // Replaces the real file dialogs (tests); an empty chooser restores them.
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // Work that takes longer than this shows the modal progress window.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

    // The type a name typed in "导出文件" asks for: its extension where only
    // one type has it (.csv, .xlsx, .xml, .gift), otherwise the type chosen.
    static FileType typeOfName(const QString &path, FileType chosen);

private slots:
    void newQuestion();        // "出 题": number a new question
    void modifyQuestion();     // "修 改": modify the question shown
    void saveQuestion();       // "保 存": write the fields as one row
    void showChosenQuestion(); // the question chosen in the list

    void importFile(); // "导入": add the questions of a file to the subject
    void pastePaper(); // "粘贴试题": add the questions of a paper's text on the clipboard
    void exportFile(); // "导出": write the subject's questions to a file

    // ---- results, deleting, finding ("成绩" and "编辑")

    void showResults();      // "成绩查询": the results window, read afresh
    void showQuestionAnalysis(); // "题目分析": the subject's questions from the answer log
    void showStudentAnalysis();  // "学生分析": the subject's students from the answer log
    void deleteQuestion();   // "删除本题": the question shown, every row of its identifier
    void deleteSubject();    // "删除本科目": the open subject, then the chooser again
    void findQuestions();    // "查找": questions whose text or options hold a text
    void findNext();         // "查找下一个"
    void findPrevious();     // "查找上一个"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Buttons { Browsing, Editing };
    void setButtons(Buttons state);
    void clearFields();
    // Adds one identifier at its sorted place; false when it is listed already.
    bool addToQuestionList(const QString &id);
    QString questionText() const;
    void setQuestionText(const QString &stored);
    // The identifier in the blanks of "第   题" (see there).
    void setUpIdentifier();
    void showIdentifier(const QString &id);
    void placeIdentifier();
    void upperCaseAnswer(const QString &typed);
    // The kind of the question in the fields beside its correct letter, and
    // what in them no kind of question reads: a correct letter that names no
    // option, options left empty that are shown. Nothing while every field
    // of the answer and the options is empty.
    void showKind();
    FileChoice chooseFile(FileDialog which);

    // The import by the file's format: an exchange file as it always was;
    // a sheet and a file of Moodle's formats through their previews, then
    // tk::importSheet or tk::importQuestions.
    void importExchangeFile(const QString &path);
    void importSheetFile(const QString &path, tk::files::FileFormat format);
    void importQuestionFile(const QString &path, tk::files::FileFormat format);
    // A test paper (a Word document, a text file, a pasted text) through
    // the question preview with its lines, then tk::importQuestions.
    void importPaper(const QString &title, const QString &what, tk::files::Paper paper);
    // Runs an import of questions with the progress window, asks once about
    // identifiers the subject holds, refills the list and shows the report
    // (with afterReport below it).
    void runQuestionImport(const QString &progressLabel,
                           const std::function<tk::QuestionImportOutcome(const tk::QuestionImportProgress &)> &import,
                           const QString &afterReport = {});
    // The export in another format than the exchange file's: what the
    // format cannot carry is listed first, and the teacher decides whether
    // the file is written.
    void exportWorkbook(const QString &path);
    void exportMoodleFormat(const QString &path, FileType type);

    std::unique_ptr<Ui::QuestionEditorWindow> ui;
    tk::QuestionBank &m_bank;
    QStringListModel *m_questionIds; // what lst1 lists, owned by the window
    QString m_subject;
    EditMode m_editMode = EditMode::New;
    // A mouse button is down in the question list.
    bool m_pressInList = false;
    // That press changed the current item and so showed it already; the click
    // that ends the press then shows nothing more.
    bool m_shownByPress = false;

    // importing and exporting
    FileChooser m_fileChooser;
    QFileDialog *m_dlgOpen1 = nullptr; // made on first use, kept for the run
    QFileDialog *m_dlgSave1 = nullptr;
    int m_progressDelayMs = 1000;

    // results, deleting, finding
    void addUpkeepMenus();
    // Shows the next listed match in direction (+1 down, -1 up), wrapping
    // at either end; the current question counts when fromCurrent. False
    // when no listed question matches.
    bool stepToMatch(int direction, bool fromCurrent);
    ResultsWindow *m_results = nullptr; // made on first use, kept for the run
    QuestionAnalysisWindow *m_questionAnalysis = nullptr; // the same
    StudentAnalysisWindow *m_studentAnalysis = nullptr;
    QString m_findText;                 // the last text looked for
    QSet<QString> m_matches;            // the identifiers it was found in
};
