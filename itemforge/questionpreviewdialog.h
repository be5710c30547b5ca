#pragma once

#include "files/paperreader.h"
#include "files/readquestions.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PreviewQuestionsModel;
class LeftOutModel;
namespace Ui {
class QuestionPreviewDialog;
}

// The preview of a file read question by question before its import (the
// formats of Moodle, a test paper): every question as read, its identifier
// or place, its text, options and correct letter and what to check about
// it, each with a box to leave it out; what the reader could not make a
// question of, with its kind and why; the notes on the file as a whole. A
// reader that knows the lines each question came from hands them over too,
// and they are shown beside the question chosen. Accepted, chosen() is what
// the import runs on.
//
// A test paper's preview shows every question the paper holds, those that
// cannot be imported too (no text, more than four options: no box, and
// why), the lines of each question and of what was left out, and a box to
// take the paper's numbers for the identifiers.
class QuestionPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // what names the file and its format for the teacher; largestIdentifier
    // is the subject's largest (questions without one are numbered on
    // after it).
    QuestionPreviewDialog(const QString &what, tk::files::ReadOutcome read, qint64 largestIdentifier,
                          QWidget *parent = nullptr);
    QuestionPreviewDialog(const QString &what, tk::files::Paper paper, qint64 largestIdentifier,
                          QWidget *parent = nullptr);
    ~QuestionPreviewDialog() override;

    // The lines each question was read from, in the order of the questions
    // (an empty text where there are none): a pane beside the list then
    // shows those of the question chosen.
    void setSourceLines(const QStringList &perQuestion);

    // The questions left in, in file order, with what the reader left out
    // and the notes on the file; the questions left out here are said in
    // a note of their own.
    // A paper's: the questions left out here listed one by one, as
    // paperOutcome(paper, paperChoice()) lists them.
    tk::files::ReadOutcome chosen() const;
    int leftOutHere() const;
    // A paper's questions left out here, and whether its numbers are taken.
    tk::files::PaperChoice paperChoice() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void keepAll();
    void leaveAllOut();
    void showSourceOfChosen();
    void showSummary();
    void showNumbering();

private:
    // What both kinds share, once m_read (and a paper) are set.
    void setUp(const QString &what, const QStringList &leftOutTexts);
    void showSourcePane(bool shown);

    std::unique_ptr<Ui::QuestionPreviewDialog> ui;
    tk::files::ReadOutcome m_read;
    std::optional<tk::files::Paper> m_paper;
    qint64 m_largestIdentifier;
    // The lines of the question in a row; none without a reader's lines.
    std::function<QString(int)> m_sourceOf;
    PreviewQuestionsModel *m_questions;
    LeftOutModel *m_leftOut;
};
