#pragma once

#include "files/readquestions.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class PreviewQuestionsModel;
class LeftOutModel;
namespace Ui {
class QuestionPreviewDialog;
}

// The preview of a file read question by question before its import (the
// formats of Moodle): every question as read, its identifier or place, its
// text, options and correct letter and what to check about it, each with a
// box to leave it out; what the reader could not make a question of, with
// its kind and why; the notes on the file as a whole. A reader that knows
// the lines each question came from (a test paper) hands them over too, and
// they are shown beside the question chosen. Accepted, chosen() is what the
// import runs on.
class QuestionPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // what names the file and its format for the teacher; largestIdentifier
    // is the subject's largest (questions without one are numbered on
    // after it).
    QuestionPreviewDialog(const QString &what, tk::files::ReadOutcome read, qint64 largestIdentifier,
                          QWidget *parent = nullptr);
    ~QuestionPreviewDialog() override;

    // The lines each question was read from, in the order of the questions
    // (an empty text where there are none): a pane beside the list then
    // shows those of the question chosen.
    void setSourceLines(const QStringList &perQuestion);

    // The questions left in, in file order, with what the reader left out
    // and the notes on the file; the questions left out here are said in
    // a note of their own.
    tk::files::ReadOutcome chosen() const;
    int leftOutHere() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void keepAll();
    void leaveAllOut();
    void showSourceOfChosen();
    void showSummary();

private:
    std::unique_ptr<Ui::QuestionPreviewDialog> ui;
    tk::files::ReadOutcome m_read;
    QStringList m_sources;
    PreviewQuestionsModel *m_questions;
    LeftOutModel *m_leftOut;
};
