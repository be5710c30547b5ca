#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class TDataModule12;
namespace Ui {
class TForm1;
}

// The subject chooser: asks, before the editor opens, which subject questions
// are to be added to. A listed subject is picked or a new name typed; a new
// name becomes an empty subject table after the user agrees. There is no
// cancel button: closing the window leaves no subject chosen.
class TForm1 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm1(TDataModule12 &dm, QWidget *parent = nullptr);
    ~TForm1() override;

    // Fills the subject list from the catalogue (run on creation).
    void FormCreate();
    // Does the subject list hold exactly this name already?
    bool listfind(const QString &name) const;
    // The accepted subject; empty until "确 定" accepted one.
    const QString &idstr() const { return m_idstr; }

private slots:
    void spSkinButton1Click(); // "确 定": accept the subject

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm1> ui;
    TDataModule12 &m_dm;
    QString m_idstr;
};
