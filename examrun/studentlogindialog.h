#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class Tdm;
namespace Ui {
class Tfrmlogin;
}

// The student login: the subject and the student's name, both picked from
// the bank or typed. Accepted only with both given; what was entered is kept
// exactly as typed, with no trimming and no check against the lists.
class Tfrmlogin : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrmlogin(Tdm &dm, QWidget *parent = nullptr);
    ~Tfrmlogin() override;

    // What the login gave; empty until a login succeeded.
    const QString &subject() const { return m_subject; }
    const QString &studentName() const { return m_name; }

    // Fills both lists from the bank; a database error is shown and the
    // rest of the filling skipped.
    void FormCreate();
    void spSkinButton1Click();
    void cbb2KeyPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::Tfrmlogin> ui;
    Tdm &m_dm;
    QString m_subject;
    QString m_name;
};
