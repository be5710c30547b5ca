#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAbstractItemModel;
namespace tk {
class QuestionBank;
}
namespace Ui {
class ResultsWindow;
}
class ResultsTableModel;

// The stored results, every row of the results table: a table sortable by
// each column (the counts and the accuracy as numbers), a filter by name,
// the number shown, the shown rows exported to a comma-separated file or an
// Excel workbook, the chosen rows deleted or every result cleared after a
// confirmation. On the class server a last column shows the login that
// stored each result (the server records it; it is not exported).
class ResultsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ResultsWindow(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~ResultsWindow() override;

    // Reads every stored result again; the filter and the sort order stay.
    // When reading fails part way, the rows read before stay shown and the
    // error is thrown on.
    void reload();

    // The table as shown: the rows after the filter, in the shown order.
    const QAbstractItemModel *table() const;
    int shownCount() const;
    int storedCount() const;

    // The shown rows as the export writes them, a header record first.
    QByteArray shownAsCsv() const;

    // The shown rows as a workbook: the titles, then the names and the time
    // as texts, the counts as numbers and the accuracy as a percentage.
    QByteArray shownAsWorkbook() const;

    // What "导出" writes, by the file type chosen in its dialog.
    enum class FileType { Csv, Workbook };
    // Its dialog's answer: the chosen path (empty when cancelled) and type.
    struct FileChoice
    {
        FileChoice(QString chosenPath = {}, FileType chosenType = FileType::Csv)
            : path(std::move(chosenPath)), type(chosenType)
        {
        }
        QString path;
        FileType type = FileType::Csv;
    };
    using FileChooser = std::function<FileChoice()>;
    // Replaces the real file dialog (tests); an empty chooser restores it.
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

private slots:
    void filterByName(const QString &text);
    void exportShown(); // "导出"
    void clearAll();    // "清空成绩"
    void deleteSelected(); // "删除所选"
    void refresh();     // "刷新"

private:
    void showCount();
    FileChoice chooseFile();

    std::unique_ptr<Ui::ResultsWindow> ui;
    tk::QuestionBank &m_bank;
    ResultsTableModel *m_model;
    FileChooser m_fileChooser;
};
