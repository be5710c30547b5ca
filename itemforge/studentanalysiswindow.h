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
class SmallChart;

namespace tk {
class QuestionBank;
}

// "学生分析" (menu 成绩): per student of the subject over the period chosen,
// the exercises, questions and first-choice share (a sortable table); for
// the student chosen, the trend exercise by exercise as a small chart and
// the questions missed most (the texts on hover, a double-click opens one
// in the editor); for the class, its exercises by score as a histogram.
// "导出" writes the students' table to a .csv file.
class StudentAnalysisWindow : public QDialog
{
    Q_OBJECT

public:
    enum Column { Student, Exercises, Questions, FirstRight, Last, ColumnCount };
    static QString title(int column);
    enum MissedColumn { MissedId, MissedText, MissedCount, MissedColumnCount };

    StudentAnalysisWindow(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~StudentAnalysisWindow() override;

    void setSubject(const QString &subject);
    const QString &subject() const { return m_subject; }

    using Opener = std::function<void(const QString &id)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    const QStandardItemModel *students() const { return m_students; }
    const QStandardItemModel *missed() const { return m_missed; }
    QTableView *studentView() const { return m_studentView; }
    QTableView *missedView() const { return m_missedView; }
    SmallChart *trendChart() const { return m_trend; }
    SmallChart *histogram() const { return m_histogram; }
    AnalysisPeriod *period() const { return m_period; }
    QString studentText() const;
    QByteArray shownAsCsv() const;

    // The labels under the histogram's bars: "0-9", ..., "90-100".
    static QStringList histogramLabels();

public slots:
    void analyse();
    void exportShown();
    // Shows the student of a row of the students' table (as shown).
    void showStudent(const QModelIndex &index);
    void openQuestion(const QModelIndex &index);

private:
    tk::QuestionBank &m_bank;
    QString m_subject;
    tk::analysis::Report m_report;
    AnalysisPeriod *m_period;
    QTableView *m_studentView;
    QStandardItemModel *m_students;
    QLabel *m_student;
    SmallChart *m_trend;
    QTableView *m_missedView;
    QStandardItemModel *m_missed;
    SmallChart *m_histogram;
    QLabel *m_class;
    QPushButton *m_export;
    Opener m_opener;
    FileChooser m_fileChooser;
};
