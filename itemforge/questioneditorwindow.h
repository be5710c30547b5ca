#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QFileDialog;
class QStringListModel;
class TDataModule12;
namespace Ui {
class TForm11;
}

// The question editor, the tool's main window. It works on the one subject
// chosen at start-up: number and enter a new question, show a stored one from
// the question list, modify it and save it; the menu moves the subject's
// questions out to and in from an exchange file.
class TForm11 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm11(TDataModule12 &dm, QWidget *parent = nullptr);
    ~TForm11() override;

    // Start-up, run by the entry right after construction: the subject
    // chooser (modal), then the question list. Without an accepted subject it
    // asks the program to end and loads nothing.
    void FormCreate();
    bool terminationRequested() const { return m_terminate; }

    // The chosen subject: its name is also the table every statement addresses.
    const QString &idstr() const { return m_idstr; }
    TDataModule12 &dataModule() const { return m_dm; }

    // Refills the question list from the subject's rows: one item per row,
    // sorted as text ("1", "10", "11", "2"). On a failing statement the
    // identifiers read before it stay listed and the error is thrown on.
    void fillQuestionList();

    // 0 while a new question is entered, 1 while a shown one is modified.
    int editMode() const { return editmode; }

    // ---- exchange file

    // Which file dialog is asked: "导入文件" (dlgOpen1) or "导出文件" (dlgSave1).
    enum class FileDialog { Open, Save };
    // Answers with the chosen path, or an empty text when cancelled.
    using FileChooser = std::function<QString(FileDialog)>;
    // Replaces the real file dialogs (tests); an empty chooser restores them.
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // Work that takes longer than this shows the modal progress window.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }

private slots:
    void btn1Click(); // "出 题": number a new question
    void btn3Click(); // "修 改": modify the question shown
    void btn2Click(); // "保 存": write the fields as one row
    void lst1Click(); // show the question chosen in the list

    // exchange file: see the exchange section at the end of main.cpp
    void N3Click(); // "导入": add the questions of a file to the subject
    void N2Click(); // "导出": write the subject's questions to a file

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
    void placeIdentifier();
    void upperCaseAnswer(const QString &typed);

    std::unique_ptr<Ui::TForm11> ui;
    TDataModule12 &m_dm;
    QStringListModel *m_questionIds; // what lst1 lists, owned by the window
    bool m_terminate = false;
    QString m_idstr;
    int editmode = 0;
    // A mouse button is down in the question list.
    bool m_pressInList = false;
    // That press changed the current item and so showed it already; the click
    // that ends the press then shows nothing more.
    bool m_shownByPress = false;

    // exchange file
    QString chooseFile(FileDialog which);
    FileChooser m_fileChooser;
    QFileDialog *m_dlgOpen1 = nullptr; // made on first use, kept for the run
    QFileDialog *m_dlgSave1 = nullptr;
    int m_progressDelayMs = 1000;
};
