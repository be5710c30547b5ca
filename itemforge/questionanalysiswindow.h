#pragma once

#include "analysis/classanalysis.h"

#include <QDialog>

#include <functional>

class AnalysisPeriod;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QModelIndex;

namespace tk {
class QuestionBank;
}

// "题目分析" (menu 成绩): one row per question of the subject over the
// period chosen, from the answer log (tk::analysis): times asked, facility,
// the share of each option at the first choice (the right one marked ✓),
// peek rate, median seconds, discrimination and the flag in words. Every
// column sorts; the question's texts show on hover; a double-click opens
// the question in the editor; "导出" writes the rows as shown to a .csv file.
class QuestionAnalysisWindow : public QDialog
{
    Q_OBJECT

public:
    enum Column {
        Id, Text, Kind, Answer, Asked, Facility, OptionA, OptionB, OptionC, OptionD,
        Peeked, Seconds, Discrimination, Flags, ColumnCount
    };
    static QString title(int column);

    QuestionAnalysisWindow(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~QuestionAnalysisWindow() override;

    // The subject analysed; analyse() reads it.
    void setSubject(const QString &subject);
    const QString &subject() const { return m_subject; }

    // Opens a question in the editor (the double-click).
    using Opener = std::function<void(const QString &id)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // Replaces the save dialog (tests); an empty chooser restores it.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    const QStandardItemModel *table() const { return m_model; }
    QTableView *view() const { return m_view; }
    AnalysisPeriod *period() const { return m_period; }
    QString summaryText() const;
    // The rows as shown (sorted as the view sorts them), with the titles.
    QByteArray shownAsCsv() const;

public slots:
    // Reads the log for the subject and the period and fills the table.
    void analyse();
    void exportShown();
    void openQuestion(const QModelIndex &index);

private:
    void fill(const tk::analysis::Report &report);

    tk::QuestionBank &m_bank;
    QString m_subject;
    AnalysisPeriod *m_period;
    QTableView *m_view;
    QStandardItemModel *m_model;
    QLabel *m_summary;
    QPushButton *m_export;
    Opener m_opener;
    FileChooser m_fileChooser;
};
