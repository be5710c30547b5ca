#pragma once

#include "practice/answerlog.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QPushButton;

// The period an analysis reads, as both analysis windows offer it: "全部时间"
// (the default), or the days from one date to another, both included.
// "分析" reads the log again.
class AnalysisPeriod : public QWidget
{
    Q_OBJECT

public:
    explicit AnalysisPeriod(QWidget *parent = nullptr);

    // The selection of the subject over the period chosen.
    tk::AnswerLog::Selection selection(const QString &subject) const;

    QCheckBox *allTime() const { return m_allTime; }
    QDateEdit *from() const { return m_from; }
    QDateEdit *to() const { return m_to; }
    QPushButton *analyseButton() const { return m_analyse; }

signals:
    void analyseRequested();

private:
    QCheckBox *m_allTime;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QPushButton *m_analyse;
};
