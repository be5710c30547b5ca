#pragma once

#include "practice/practicesession.h"

#include <QDialog>
#include <QList>
#include <memory>

namespace Ui {
class ReviewDialog;
}

// "本次错题": the questions of the exercise just completed on which a wrong
// answer was marked or the answer was peeked at, each with its text, its
// options in the order they were shown (two for a question of two options),
// every answer marked in order (for 多选 each set marked at once, "AC") and
// the right letters. Read-only; it scrolls with the keys and the mouse, and
// long texts wrap.
class ReviewDialog : public QDialog
{
    Q_OBJECT

public:
    // review: the questions to show, in asking order; questionCount: how
    // many questions the exercise had.
    ReviewDialog(const QList<tk::PracticeSession::QuestionRecord> &review, int questionCount,
                 QWidget *parent = nullptr);
    ~ReviewDialog() override;

    // One question's block as plain lines: what the window shows of it.
    static QStringList linesOf(const tk::PracticeSession::QuestionRecord &record);

private:
    std::unique_ptr<Ui::ReviewDialog> ui;
};
