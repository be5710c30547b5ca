#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace tk {
class QuestionBank;
}
namespace Ui {
class StudentLoginDialog;
}

// The student login: the subject and the student's name, both picked from
// the bank or typed. Accepted only with both given; what was entered is kept
// exactly as typed, with no trimming, no completion and no check against the
// lists. It is left only by logging in or by the window system's close
// command: Esc does nothing.
class StudentLoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StudentLoginDialog(tk::QuestionBank &bank, QWidget *parent = nullptr);
    ~StudentLoginDialog() override;

    // What the login gave; empty until a login succeeded.
    const QString &subject() const { return m_subject; }
    const QString &studentName() const { return m_name; }

    // "登录", also Enter in the name box: refused with a message while the
    // subject or the name is empty.
    void logIn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Offers the bank's subjects and the names stored so far; a database
    // error is shown and the rest of the filling skipped.
    void fillLists();

    std::unique_ptr<Ui::StudentLoginDialog> ui;
    tk::QuestionBank &m_bank;
    QString m_subject;
    QString m_name;
};
